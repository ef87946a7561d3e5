# The library's target, and what a host that links it needs besides.
include(CMakeFindDependencyMacro)
find_dependency(X11)
include(${CMAKE_CURRENT_LIST_DIR}/DIROdodizTargets.cmake)
