/*
 * Runs the host program and `nm` on the built library, and checks their text output.
 */
#include <regex>
#include <sstream>

#include <gmock/gmock.h>

#include "support/process.h"

namespace ZEL::Test {
namespace {

TEST(Loading, AHostLoadsTwiceFindsItsPluginAndExitsCleanly) {
    // Both rounds must count one plugin of each kind, so a second load adds no duplicates. An
    // index out of range gives 65535. The release line comes twice, once for each creator, not for
    // each round.
    EXPECT_THAT(Shell("LC_ALL=C.UTF-8 '" HOST_PATH "' '" LIBRARY_PATH "'"),
                testing::MatchesRegex("error: PluginsLoader: plugin [^\n]*/ZELPlugins/junk.so load failed.\n"
                                      "(assemblies 1 of type 3, providers 1 of type 4, beyond them 65535\n){2}"
                                      "signal handlers 0, locale C\n"
                                      "(info: creator released\n){2}"
                                      "key kept\n"));
}

TEST(Loading, OnlyThePublicInterfaceIsExported) {
    // `regex_match` needs the whole demangled name to fit, so each new export must be allowed
    // here.
    const std::regex allowed(
        "((vtable|typeinfo|typeinfo name) for )?"
        "(ZEL::(Config|LogManager|GPUUtils|PluginUtils|Player|Transcoder|VProber)(::.*)?"
        "|ZEL::(Get)?MetaData(Assembly|Provider)(PluginRegister|Plugins|Count|Type)\\(.*"
        "|ZELFrame::.*|CreateZELFrame.*|DesctroyZELFrame.*)");
    std::istringstream symbols(Shell("nm --dynamic --defined-only --demangle --just-symbols '" LIBRARY_PATH "'"));
    int count = 0;
    for (std::string symbol; std::getline(symbols, symbol); ++count) {
        EXPECT_TRUE(std::regex_match(symbol, allowed)) << symbol;
    }
    // Without this, empty output from `nm` would pass.
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace ZEL::Test
