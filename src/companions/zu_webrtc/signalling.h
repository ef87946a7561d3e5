#pragma once

#include <stop_token>
#include <string>

namespace ZEL::Rtc {

/// Posts the offer and returns the SDP of the answer. Blocks for 5 s at most; throws `Failure`.
std::string ExchangeOffer(const std::string& url, const std::string& offer, const std::stop_token& cancel);

}  // namespace ZEL::Rtc
