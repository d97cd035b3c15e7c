# One folder is one library. tools/check-layers holds the order in which they may include each other.

# pvx_layer(<name> <folder> [<library below it>...]): every source beneath the folder but main.cpp.
function(pvx_layer name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE -fno-exceptions)
    target_link_libraries(${name} PUBLIC ${ARGN})

    # Reading the standard headers is half of the compiler's work.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    elseif(name STREQUAL "common")
        target_precompile_headers(common PRIVATE <algorithm> <array> <chrono> <functional> <list>
                                  <map> <memory> <optional> <span> <string> <vector>)
    else()
        target_precompile_headers(${name} REUSE_FROM common)
    endif()
endfunction()

# pvx_program(<name> <main source> <top layer>)
function(pvx_program name main layer)
    add_executable(${name} ${main})
    target_compile_options(${name} PRIVATE -fno-exceptions)
    target_link_libraries(${name} PRIVATE ${layer})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    if(NOT PVX_SANITIZE)
        # The little that is used of the C++ library is much smaller than the shared object.
        target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
endfunction()
