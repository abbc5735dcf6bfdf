# What the Windows builds share: the IDL compiler, GoogleTest built for the target, the Wine emulator.
enable_language(RC)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(OVRELT_WIN_BITS 64)
  set(wine_lib_dir /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(OVRELT_WIN_BITS 32)
  set(wine_lib_dir /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()

find_program(OVRELT_WIDL ${triple}-widl REQUIRED)
# oaidl.idl and ocidl.idl come with Wine's development files; mingw-w64 ships no .idl.
find_path(OVRELT_WINE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(OVRELT_STDOLE_DIR stdole2.tlb PATHS ${wine_lib_dir} NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# ovrelt_idl(<idl> <stem>): <stem>.tlb, <stem>.h and <stem>_i.c in the current binary folder.
function(ovrelt_idl idl stem)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${stem})
  # A type library's version is major.minor of the release.
  set(flags --win${OVRELT_WIN_BITS} -I${OVRELT_WINE_IDL_DIR} -L${OVRELT_STDOLE_DIR}
      -DOVRELT_TYPELIB_VERSION=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  add_custom_command(
    OUTPUT ${base}.tlb ${base}.h ${base}_i.c
    COMMAND ${OVRELT_WIDL} ${flags} -t -o ${base}.tlb ${idl}
    COMMAND ${OVRELT_WIDL} ${flags} -h -o ${base}.h ${idl}
    COMMAND ${OVRELT_WIDL} ${flags} -u -o ${base}_i.c ${idl}
    DEPENDS ${idl}
    COMMENT "widl ${stem}"
    VERBATIM)
endfunction()

# Windows programs run under Wine: tests/win/wine-run picks the prefix and the display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/win/wine-run)

# GoogleTest from Debian's sources, built for the target.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# nlohmann-json is header-only: Windows targets reach its headers through a folder that holds only a link
# to them, since the cross compiler's search path leaves the system's headers out.
set(OVRELT_JSON_DIR ${CMAKE_BINARY_DIR}/json_include)
file(MAKE_DIRECTORY ${OVRELT_JSON_DIR})
file(CREATE_LINK /usr/include/nlohmann ${OVRELT_JSON_DIR}/nlohmann SYMBOLIC)
add_library(ovrelt_json INTERFACE)
target_include_directories(ovrelt_json SYSTEM INTERFACE ${OVRELT_JSON_DIR})
