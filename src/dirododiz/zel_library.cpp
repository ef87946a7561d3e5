// The library's one initialiser. The order of static initialisation follows the link order, so every step that must
// run at load or at exit is called from here. All other process-wide state is made on first use.
#include "spatial/zel_coordinate_services.h"
#include "spatial/zel_known_cst.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_plugins.h"

namespace ZEL {
namespace {

struct Library {
    Library() {
        InitKnownCstEnvironment();
        InstallFfmpegLogBridge();
        LoadPlugins();
        SetupGdalEnvironment();
    }

    /// Runs when the process exits: the library is linked so that it is never unmapped earlier.
    ~Library() {
        ReleaseCoordinateCaches();
        UnloadPlugins();
        RemoveFfmpegLogBridge();
    }
};

const Library library;

}  // namespace
}  // namespace ZEL
