# The installed layout (cmake --install, and the Debian package made from it):
#   bin/tavirel                         the program
#   lib/tavirel/                        our run-time libraries and encoder/
#   share/tavirel/                      the data files the program reads
#   share/applications, icons, metainfo, man/man1, doc/tavirel
# The program finds lib/tavirel and share/tavirel relative to its own folder
# (platform/program_paths.cpp); what it writes goes to the user's XDG folders.
#
# Installing and packaging take what is already built: they never build the
# tests and benchmarks first (build the `tavirel_program` target, then
# `cmake --install build` or `cpack` in the build folder).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TAVIREL_INSTALL_BINDIR bin)
set(TAVIREL_INSTALL_MODULEDIR lib/tavirel)
set(TAVIREL_INSTALL_DATADIR share/tavirel)
file(RELATIVE_PATH TAVIREL_INSTALL_MODULE_REL /p/${TAVIREL_INSTALL_BINDIR} /p/${TAVIREL_INSTALL_MODULEDIR})
file(RELATIVE_PATH TAVIREL_INSTALL_DATA_REL /p/${TAVIREL_INSTALL_BINDIR} /p/${TAVIREL_INSTALL_DATADIR})

# Who makes the package, and when this version was released (the package's
# changelog and the metainfo's release entry say the same).
set(TAVIREL_MAINTAINER "Tavirel maintainers <maintainers@tavirel.invalid>")
set(TAVIREL_RELEASE_DATE "Sun, 13 Dec 2026 00:00:00 +0000")

# The program and what it needs at run time, nothing else: ./run.sh builds
# this, and installing takes exactly these.
add_custom_target(tavirel_program)

function(tv_install_program_targets)
  add_dependencies(tavirel_program tavirel pavona orrin tavirel_http tavirel_tls tavirel_decode tv_encoder_programs
                   tv_data tv_sound_data tv_desktop_files)
  install(TARGETS tavirel RUNTIME DESTINATION ${TAVIREL_INSTALL_BINDIR})
  install(TARGETS pavona orrin tavirel_http tavirel_tls tavirel_decode LIBRARY DESTINATION ${TAVIREL_INSTALL_MODULEDIR})
  install(TARGETS lame oggenc2 ZadaVarede qaac RUNTIME DESTINATION ${TAVIREL_INSTALL_MODULEDIR}/encoder)
endfunction()

# The Debian package: `cpack -G DEB` in the build folder (tv_package(), at
# the end of the top-level list, once every install rule is known). Its dependencies are
# worked out by dpkg-shlibdeps from the libraries the program and its modules
# link; the programs the encoder launchers start are recommended.
macro(tv_package)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavirel)
set(CPACK_PACKAGE_VENDOR "Tavirel")
set(CPACK_PACKAGE_CONTACT "${TAVIREL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "broadcasting client for internet radio (Japanese user interface)")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tavirel puts a disc jockey on air: live sound from a recording device and\n\
the desktop's playback, a music player, jingle pads, equaliser and effects,\n\
MP3, Ogg Vorbis and AAC encoding, and a source stream to Icecast 2 and\n\
SHOUTcast servers. Its windows and messages are in Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lame, vorbis-tools, qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
# Directories in the package belong to root and are world-readable.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
endmacro()
