/*
 * Finds out when each numbered picture sent to a player reaches the screen. The sender's callback
 * records the time of sending, while a watcher thread keeps reading the number in the player's
 * window from the X server's mapped frame buffer and marks the matching record as seen. `Between`
 * turns the records of a time span into counts and a median delay. One mutex guards the records,
 * which the callback, the watcher and the callers of `Between` share.
 */
#include "rig.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <X11/XWDFile.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/files.h"
#include "support/sample_flight.h"

namespace ZEL::Bench {
namespace {

constexpr int kClipSeconds = 8;
constexpr char kFrameBufferFile[] = "Xvfb_screen0";
// The pause between two looks. It limits how finely a delay can be told.
constexpr std::chrono::microseconds kLookEvery{250};
/// Fewer than a clip has, so that a number names one picture.
constexpr ptrdiff_t kMaxPicturesInFlight = 200;

}  // namespace

std::string MakeNumberedFlight(int frame_rate, int slices) {
    av_log_set_level(AV_LOG_ERROR);
    Test::ClipOptions options = Test::SampleFlightClip(Test::SampleCamera::Major, kClipSeconds, frame_rate);
    options.slices = slices;
    // The number is painted after the flight's own picture, which would otherwise cover it.
    options.paint = [flight = options.paint](AVFrame& picture, int number) {
        flight(picture, number);
        Test::PaintNumber(picture, number);
    };
    // The name holds both parameters, as in "flight30-15.ts", so clips of different kinds do not
    // overwrite each other.
    return Test::MakeClip("flight" + std::to_string(frame_rate) + "-" + std::to_string(slices) + ".ts", options);
}

Screen::Screen(int windows) : _Server(windows * kWidth, kHeight, 24, "-fbdir . -nocursor") {
    const int file = open(kFrameBufferFile, O_RDONLY | O_CLOEXEC);
    const size_t size = std::filesystem::file_size(kFrameBufferFile);
    // Shared, so that what the server draws later shows up here without another read.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    close(file);
    if (mapped == MAP_FAILED) throw std::system_error(errno, std::generic_category(), kFrameBufferFile);

    _File = {static_cast<uint8_t*>(mapped), size};
    const auto& header = *static_cast<const XWDFileHeader*>(mapped);
    // An XWD file holds a header, then the colour map, then the pixels. Its header fields are
    // big-endian, hence `ntohl`.
    _Pixels = _File.data() + ntohl(header.header_size) + ntohl(header.ncolors) * size_t{sz_XWDColor};
    _Stride = ntohl(header.bytes_per_line);
}

Screen::~Screen() {
    munmap(_File.data(), _File.size());
}

int Screen::NumberIn(int window) const {
    // Four bytes a pixel with green second. Window 1 starts 7,680 bytes into each row. Volatile,
    // because another process changes the memory.
    const volatile uint8_t* green = _Pixels + 4 * window * kWidth + 1;
    // The pan scale's pointer and the detection boxes wander across the number, so three rows vote.
    return Test::ReadNumber(kWidth, kHeight, [&](int x, int lowest) {
        int votes = 0;
        for (const int y : {lowest - 60, lowest - 45, lowest}) votes += green[y * _Stride + 4 * x] > 128;
        return votes >= 2 ? 255 : 0;
    });
}

WatchedStream::WatchedStream(const std::string& clip, const Screen& screen, int window,
                             Test::UdpSender::Options sending)
    : _Sender(clip,
              [&] {
                  if (sending.port == Test::UdpSender::Options{}.port) sending.port = Port(window);
                  // The records and the mutex are declared before `_Sender`, so they exist when
                  // the first callback comes. `_Watcher` is declared last, so it is stopped and
                  // joined before anything it uses goes.
                  sending.on_send = [this](int number) { _OnSend(number); };
                  return sending;
              }()),
      _Watcher([this, &screen, window](const std::stop_token& stop) { _Watch(stop, screen, window); }) {}

Sightings WatchedStream::Between(Clock::time_point begin, Clock::time_point end) const {
    Sightings result;
    std::vector<double> delays;
    std::lock_guard lock(_Mutex);
    for (const Picture& picture : _Pictures) {
        if (picture.sent < begin || picture.sent >= end) continue;
        ++result.sent;
        if (picture.seen)
            delays.push_back(std::chrono::duration<double, std::milli>(*picture.seen - picture.sent).count());
    }
    std::sort(delays.begin(), delays.end());
    result.shown = static_cast<int>(delays.size());
    // With four delays this takes the third smallest. With none the median stays 0.
    if (!delays.empty()) result.median_delay_ms = delays[delays.size() / 2];
    return result;
}

void WatchedStream::_OnSend(int number) {
    std::lock_guard lock(_Mutex);
    _Pictures.push_back({number, Clock::now()});
}

void WatchedStream::_Watch(const std::stop_token& stop, const Screen& screen, int window) {
    for (int last = 0; !stop.stop_requested(); std::this_thread::sleep_for(kLookEvery)) {
        const int number = screen.NumberIn(window);
        // The second look rules out a row that was being written.
        if (number == last || number != screen.NumberIn(window)) continue;
        last = number;

        std::lock_guard lock(_Mutex);
        // Searches backwards from the newest. A clip at 30 fps has 240 pictures, so the last 200
        // records hold a number only once, although the clip loops.
        const auto oldest = _Pictures.rbegin() + std::min(std::ssize(_Pictures), kMaxPicturesInFlight);
        const auto sent =
            std::find_if(_Pictures.rbegin(), oldest, [&](const Picture& p) { return p.number == number; });
        if (sent != oldest && !sent->seen) sent->seen = Clock::now();
    }
}

namespace {

long ProcField(pid_t process, const char* file, const std::string& field) {
    const std::string text = Test::ReadFile("/proc/" + std::to_string(process) + "/" + file);
    // The newline and the colon make the whole name match, not a part of a longer one. `stol` then
    // skips the blanks and stops before the unit.
    const size_t at = text.find("\n" + field + ":");
    if (at == std::string::npos) throw std::runtime_error(std::string("No ") + field + " in " + file);
    return std::stol(text.substr(at + field.size() + 2));
}

}  // namespace

long ProcessStatus(pid_t process, const std::string& field) {
    return ProcField(process, "status", field);
}

long PrivateMemory(pid_t process) {
    return ProcField(process, "smaps_rollup", "Private_Dirty");
}

}  // namespace ZEL::Bench
