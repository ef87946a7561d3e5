/*
 * Runs the WebRTC server script as a child process and learns from its output what it has
 * received. The constructor waits for the line that starts with ready; Pictures and Texts filter
 * later lines by kind and stream through _Reported, reading the whole output anew on each call.
 */
#include "support/webrtc_server.h"

#include <sstream>
#include <stdexcept>

#include "support/wait.h"

namespace ZEL::Test {

WebRtcServer::WebRtcServer(int port, const std::string& options)
    : _Authority("127.0.0.1:" + std::to_string(port)),
      _Process("exec python3 '" WEBRTC_SERVER "' " + std::to_string(port) + ' ' + options) {
    if (!WaitUntil([&] { return !_Reported("ready").empty() || !_Process.Running(); }) || !_Process.Running()) {
        throw std::runtime_error("The WebRTC server does not start:\n" + _Process.Output());
    }
}

std::string WebRtcServer::Url(const std::string& stream) const {
    return "webrtc://" + _Authority + "/live/" + stream;
}

std::string WebRtcServer::SignallingUrl(const std::string& stream, const std::string& type) const {
    return "http://" + _Authority + "/index/api/webrtc?app=live&stream=" + stream + "&type=" + type;
}

std::vector<int> WebRtcServer::Pictures(const std::string& stream) const {
    std::vector<int> numbers;
    // The space that ends the prefix keeps stream clip from matching lines of clip2.
    for (const auto& number : _Reported("picture " + stream + ' ')) numbers.push_back(std::stoi(number));
    return numbers;
}

std::vector<std::string> WebRtcServer::Texts(const std::string& stream) const {
    return _Reported("text " + stream + ' ');
}

std::vector<std::string> WebRtcServer::_Reported(const std::string& prefix) const {
    std::vector<std::string> rests;
    std::istringstream lines(_Process.Output());
    // A last line without its newline sets eof and is skipped, as it may be half written: 128
    // could otherwise be read as 12.
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        if (line.starts_with(prefix)) rests.push_back(line.substr(prefix.size()));
    }
    return rests;
}

}  // namespace ZEL::Test
