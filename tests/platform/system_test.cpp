/*
 * Checks conversion between UTF-8 and wide text, the listing of graphics adapters, and writing to
 * a pipe that nobody reads. The tests share no state; the adapter test builds a small folder tree
 * in the working directory and passes its path to the listing.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include "platform/graphics/adapters.h"
#include "platform/system/process.h"
#include "platform/system/unicode.h"
#include "support/files.h"

namespace ZEL::Platform {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::StartsWith;

TEST(Unicode, ConvertsEveryLengthAndReplacesWhatIsInvalid) {
    EXPECT_EQ(ToWide("aДа视로🛩"), L"aДа视로🛩");
    EXPECT_EQ(WideToNarrow(L"aДа视로🛩"), "aДа视로🛩");

    // A stray continuation, an overlong form, a surrogate, a cut-off sequence.
    for (const char* invalid : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE8\xA7"}) {
        // An invalid sequence of one, two or three bytes becomes a single U+FFFD, and the z after
        // it must survive: the decoder may not swallow it as a continuation.
        EXPECT_EQ(ToWide(std::string(invalid) + "z"), L"\uFFFDz");
    }
    EXPECT_EQ(WideToNarrow(std::wstring(1, static_cast<wchar_t>(-1))), "\uFFFD");
}

TEST(GraphicsAdapters, AreTheRenderNodesByVendorAndThenSoftware) {
    // card0 has a vendor too but is no render node, so it must be missing from the result.
    for (const auto& [node, vendor] : {std::pair("renderD129", "0x10de\n"),
                                       {"card0", "0x8086\n"},
                                       {"renderD128", "0x8086\n"},
                                       {"renderD130", "0x1002\n"},
                                       {"renderD131", "0x1af4\n"}}) {
        const auto device = std::filesystem::path("drm") / node / "device";
        std::filesystem::create_directories(device);
        ZEL::Test::WriteFile(device / "vendor", vendor);
    }
    // The hosts see the descriptions; the engine goes by the vendors. They must tell the same story.
    EXPECT_THAT(ListGraphicsAdapters("drm"),
                ElementsAre(FieldsAre(StartsWith("Intel"), "/dev/dri/renderD128", Vendor::Intel),
                            FieldsAre(StartsWith("NVIDIA"), "/dev/dri/renderD129", Vendor::Nvidia),
                            FieldsAre("AMD graphics (renderD130)", "/dev/dri/renderD130", Vendor::Amd),
                            FieldsAre("Generic graphics (renderD131)", "/dev/dri/renderD131", Vendor::Generic),
                            FieldsAre("Software", "", Vendor::Software)));
    EXPECT_THAT(ListGraphicsAdapters("missing"), ElementsAre(FieldsAre("Software", "", Vendor::Software)));
}

TEST(WriteText, SurvivesAClosedPipeAndLeavesTheSignalMaskAlone) {
    // With the default action, a SIGPIPE that reaches the process ends the whole test run.
    std::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* stream = fdopen(ends[1], "w");
    WriteText(stream, "nobody reads this");
    // Text still buffered here would be written by fclose, outside WriteText, and raise the signal
    // after all.
    std::fclose(stream);

    sigset_t mask;
    // With a null set the call changes nothing and just reads the mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGPIPE));
}

}  // namespace
}  // namespace ZEL::Platform
