find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Links `target` to the pkg-config packages given after `scope` (PUBLIC or PRIVATE).
function(zel_link_packages target scope)
    foreach(package IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER ${package} id)
        if(NOT TARGET PkgConfig::${id})
            pkg_check_modules(${id} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${package})
        endif()
        target_link_libraries(${target} ${scope} PkgConfig::${id})
    endforeach()
endfunction()

# Makes the current folder of src/, with its sub-folders, one static library.
#   USES      targets and plain libraries that it links
#   PACKAGES  pkg-config packages that it links
function(zel_add_module name)
    cmake_parse_arguments(ARG "" "" "USES;PACKAGES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_USES})
    zel_link_packages(${name} PUBLIC ${ARG_PACKAGES})
    set_property(GLOBAL APPEND PROPERTY ZEL_MODULES ${name})
endfunction()
