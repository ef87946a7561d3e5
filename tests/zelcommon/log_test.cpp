#include <gmock/gmock.h>

#include <zel/config.h>

#include "platform/ffmpeg.h"
#include "support/files.h"
#include "support/recorded.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::MatchesRegex;

TEST(Log, DefaultHandlerWritesToStandardOutputAndToAFileUnderTheOutputRoot) {
    std::filesystem::create_directory("root");
    Config::SetOutPath("root");
    LogManager log;
    testing::internal::CaptureStdout();
    log.Log(LogLevel::Info, "%d pictures", 5);
    log.Log(LogLevel::ExternalError, "not printed");
    log.Log(LogLevel::Error, "%s", std::string(5000, 'x').c_str());

    const std::string expected = "info: 5 pictures\nerror: " + std::string(4095, 'x') + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    const auto files = FindFiles("root");
    ASSERT_THAT(files, ElementsAre(MatchesRegex("root/log/20[0-9]{2}(_[0-9]{2}){5}\\.log")));
    EXPECT_EQ(ReadFile(files[0]), expected);
}

TEST(Log, MakesTheMissingFoldersAndWorksWithoutOneThatCannotBeMade) {
    Config::SetOutPath("not/made/yet");
    {
        LogManager log;
        log.Log(LogLevel::Info, "kept");
    }
    const auto files = FindFiles("not/made/yet/log");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadFile(files[0]), "info: kept\n");

    WriteFile("blocked", "a file in the folder's place");
    Config::SetOutPath("blocked");
    testing::internal::CaptureStdout();
    LogManager log;
    log.Log(LogLevel::Info, "still here");
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                MatchesRegex("(error: create snapshot path filed, error: Not a directory \\[blocked/log\\]\n){2}"
                             "info: still here\n"));
}

TEST(Log, TakesOnlyFfmpegsErrorsAndNoneAboutSei) {
    LogCapture log;
    InstallFfmpegLogBridge();
    av_log(nullptr, AV_LOG_ERROR, "cannot open %s\n", "rtsp://pilot:secret@host/a");
    av_log(nullptr, AV_LOG_ERROR, "SEI type 5 truncated\n");
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_FATAL, "fatal");
    av_log(nullptr, AV_LOG_PANIC, "panic");
    RemoveFfmpegLogBridge();
    av_log(nullptr, AV_LOG_ERROR, "after the bridge\n");
    EXPECT_THAT(log.All(), ElementsAre(Report{200, "ffmpeg ERROR: cannot open rtsp://pilot:***@host/a\n"},
                                       Report{700, "ffmpeg FATAL: fatal"}, Report{300, "ffmpeg PANIC: panic"}));
}

TEST(Exception, LogsItselfOnceWithItsPlace) {
    LogCapture log;
    const Exception engine("no codec", ErrorCode::AVCodecError, "x/y//z.cpp", "ZEL::F", 7);
    const Exception unnamed("", static_cast<ErrorCode>(15), "z.cpp", "ZEL::F", 8);
    const Exception system("Save", Platform::ResultFromErrno(ENOSPC), "g:\\a\\b\\c.cpp", "ZEL::G", 9);

    EXPECT_STREQ(system.what(), "Save: No space left on device");
    EXPECT_EQ(system.Code(), ErrorCode::Unknown);
    EXPECT_THAT(
        log.All(),
        ElementsAre(
            Report{100, "Exception: Error Code: AVCodecError, Error Description: no codec, Location: y/z.cpp:7:ZEL::F"},
            Report{100, "Exception: Error Code: , Error Description: , Location: z.cpp:8:ZEL::F"},
            Report{100,
                   "Exception: Error Code: 0xA000001C, Error Description: Save: No space left on device, Location: "
                   "b/c.cpp:9:ZEL::G"}));
    EXPECT_EQ(QualifiedName("static std::map<int, std::function<void(int)> > ZEL::A::Make(const char*) const"),
              "ZEL::A::Make");
}

TEST(Exception, EveryKindIsReportedWithItsCodeAndText) {
    const LogCapture quiet;
    Reports reports;
    for (const auto& failure : {std::make_exception_ptr(Exception("ours", ErrorCode::Unsupported, ZEL_HERE)),
                                std::make_exception_ptr(std::logic_error("theirs")), std::make_exception_ptr(42)}) {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            ReportCurrentException(BindStatusCallback(Reports::Callback, &reports), kStdExceptionPrefix);
            ReportCurrentException(BindStatusCallback(nullptr, nullptr));
        }
    }
    EXPECT_THAT(reports.All(),
                ElementsAre(FieldsAre(4, "ours"), FieldsAre(0, "std exception: theirs"), FieldsAre(0, "Unknown")));
}

TEST(Log, SumsUpWhatFfmpegRepeatsInOneLine) {
    using Lines = std::vector<RepeatedLines::Line>;
    const auto texts = [](const Lines& lines) {
        std::vector<std::string> all;
        for (const auto& line : lines) all.push_back(line.text);
        return all;
    };
    const auto start = std::chrono::steady_clock::now();
    RepeatedLines repeats;
    std::vector<std::string> logged;
    const auto take = [&](const char* text, std::chrono::seconds after = {}) {
        for (auto& line : texts(repeats.Take({LogLevel::ExternalError, text}, start + after))) logged.push_back(line);
    };
    // What a decoder says about every picture before the first key frame, and one other line among them.
    for (int picture = 0; picture < 100; ++picture) {
        take("a\n");
        take("b\n");
        if (picture == 50) take("c\n");
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"a\n", "b\n", "c\n"}));
    EXPECT_EQ(texts(repeats.SumUp()), (std::vector<std::string>{"a (99 more times)\n", "b (99 more times)\n"}));
    EXPECT_EQ(texts(repeats.SumUp()), std::vector<std::string>{});

    // A steady repeat is told every ten seconds, and a line that is not repeated has no count.
    logged.clear();
    take("a");
    take("a", std::chrono::seconds(9));
    take("a", std::chrono::seconds(10));
    take("d", std::chrono::seconds(11));
    EXPECT_EQ(logged, (std::vector<std::string>{"a", "a (1 more times)", "a", "d"}));
    EXPECT_EQ(texts(repeats.SumUp()), std::vector<std::string>{});
}

TEST(Log, TellsFfmpegsRepeatsBeforeTheEnginesNextLine) {
    LogCapture log;
    InstallFfmpegLogBridge();
    for (int i = 0; i < 5; ++i) av_log(nullptr, AV_LOG_ERROR, "no frame!\n");
    LogManager::Instance()->Log(LogLevel::Info, "picture");
    RemoveFfmpegLogBridge();
    EXPECT_THAT(log.All(),
                ElementsAre(Report{200, "ffmpeg ERROR: no frame!\n"},
                            Report{200, "ffmpeg ERROR: no frame! (4 more times)\n"}, Report{400, "picture"}));
}

}  // namespace
}  // namespace ZEL::Test
