# BrixInstall.cmake -- cmake --install of the brix libraries: the public headers, the libraries,
# a CMake package (find_package(brix): brix::framework, brix::player, brix::platform) and brix.pc.
include(CMakePackageConfigHelpers)

set(BRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brix)

# Applications include <brix/...> only; the headers need C++20's standard library.
target_compile_features(brix_platform PUBLIC cxx_std_20)

# The package's targets: the three libraries themselves (static), or, shared, three names for the
# one shared library libbrix.so.
set(BRIX_INSTALLED_TARGETS brix_platform brix_player brix_framework)
if(BRIX_SHARED)
    set(BRIX_INSTALLED_TARGETS brix_shared)
    set_target_properties(brix_shared PROPERTIES EXPORT_NAME brix)
    foreach(library platform player framework)
        add_library(brix_public_${library} INTERFACE)
        target_link_libraries(brix_public_${library} INTERFACE brix_shared)
        set_target_properties(brix_public_${library} PROPERTIES EXPORT_NAME ${library})
        list(APPEND BRIX_INSTALLED_TARGETS brix_public_${library})
    endforeach()
else()
    foreach(library platform player framework)
        set_target_properties(brix_${library} PROPERTIES EXPORT_NAME ${library})
    endforeach()
endif()

# Installed programs find the shared library relative to their own file ($ORIGIN), so that an
# installed prefix runs wherever it is moved. The programs defined after
# this point take CMAKE_INSTALL_RPATH.
file(RELATIVE_PATH BRIX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${BRIX_BIN_TO_LIB}")

# The toolkit's pictures are installed in share/brix/toolkit (tools/toolkitres); the library looks
# there, relative to its own file or to the program's, when the library folder lacks them.
file(RELATIVE_PATH BRIX_LIB_TO_TOOLKIT /${CMAKE_INSTALL_LIBDIR} /${CMAKE_INSTALL_DATADIR}/brix/toolkit)
file(RELATIVE_PATH BRIX_BIN_TO_TOOLKIT /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_DATADIR}/brix/toolkit)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/toolkit/bitmap.cpp PROPERTIES COMPILE_DEFINITIONS
    "BRIX_TOOLKIT_FROM_LIB=\"${BRIX_LIB_TO_TOOLKIT}\";BRIX_TOOLKIT_FROM_BIN=\"${BRIX_BIN_TO_TOOLKIT}\"")

install(TARGETS ${BRIX_INSTALLED_TARGETS} EXPORT brixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/brix DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_BINARY_DIR}/include/brix/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brix)
install(EXPORT brixTargets NAMESPACE brix:: DESTINATION ${BRIX_CMAKE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/brixConfig.cmake.in
    ${CMAKE_BINARY_DIR}/brixConfig.cmake INSTALL_DESTINATION ${BRIX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/brixConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/brixConfig.cmake ${CMAKE_BINARY_DIR}/brixConfigVersion.cmake
        DESTINATION ${BRIX_CMAKE_DIR})

# pkg-config: a static library needs its own dependencies on the link line, a shared one not.
set(BRIX_PC_DEPENDENCIES "-pthread")
if(CMAKE_DL_LIBS)
    string(APPEND BRIX_PC_DEPENDENCIES " -l${CMAKE_DL_LIBS}")
endif()
set(BRIX_PC_LIBS "-lbrix_framework -lbrix_player -lbrix_platform")
if(BRIX_SHARED)
    set(BRIX_PC_LIBS "-lbrix")
    set(BRIX_PC_LIBS_PRIVATE "${BRIX_PC_DEPENDENCIES}")
else()
    string(APPEND BRIX_PC_LIBS " ${BRIX_PC_DEPENDENCIES}")
    set(BRIX_PC_LIBS_PRIVATE "")
endif()
# The prefix is found from the file's own place, so that an install with --prefix is relocatable.
string(REGEX REPLACE "[^/]+" ".." BRIX_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${CMAKE_SOURCE_DIR}/cmake/brix.pc.in ${CMAKE_BINARY_DIR}/brix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
