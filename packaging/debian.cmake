# The Debian package, made by CPack's DEB generator from what cmake --install installs, with the
# files Debian asks of every package (copyright, changelog, the ldconfig trigger). Built by the
# package presets: cmake --preset package, cmake --build --preset package, cpack --preset package.
set(THES_PACKAGE_MAINTAINER "The Hebrew thesaurus engine authors <thesaurus@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(_debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)

# copyright, in Debian's machine-readable format, the licence text from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _licence "${_licence}")
string(REGEX REPLACE "\n+$" "" _licence "${_licence}")
string(REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REPLACE "\n" "\n " _licence "${_licence}")
file(WRITE ${_debian_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${THES_PACKAGE_NAME}\n\n"
  "Files: *\n"
  "Copyright: 2026 The Hebrew thesaurus engine authors\n"
  "License: Expat\n"
  " ${_licence}\n")

# changelog.gz: a native package's changelog, one entry for this version.
string(TIMESTAMP _date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${_debian_dir}/changelog
  "${THES_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Version ${PROJECT_VERSION} of the engine, the thes command and the bundled lexicon.\n\n"
  " -- ${THES_PACKAGE_MAINTAINER}  ${_date}\n")
thes_gzip(debian_changelog ${_debian_dir}/changelog ${_debian_dir}/doc/changelog.gz)
install(FILES ${_debian_dir}/copyright ${_debian_dir}/doc/changelog.gz
        DESTINATION ${THES_DOC_DIR})

# The library is in the dynamic linker's directories: dpkg's ldconfig trigger remakes its cache
# on install and removal, as Debian asks. (CPack's postinst and postrm call ldconfig as well.)
file(WRITE ${_debian_dir}/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${THES_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hebrew thesaurus engine authors")
set(CPACK_PACKAGE_CONTACT ${THES_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hebrew thesaurus: engine library, thes command and lexicon")
set(CPACK_PACKAGE_DESCRIPTION
    "The senses of a Hebrew word, each with its word class, and the synonyms,\n"
    "opposites and related words filed under each, with their registers, from a\n"
    "binary lexicon. This package holds the engine as a shared library with its\n"
    "C header, pkg-config and CMake files, the thes command that looks words up\n"
    "and builds lexicons, the bundled Hebrew lexicon, and the same lexicon as a\n"
    "MyThes thesaurus in /usr/share/mythes, which gives LibreOffice a Hebrew\n"
    "thesaurus.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# hspell serves the word analysis (prefixes, lemmas) of the tools; lookups do without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS hspell)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libreoffice-writer)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_debian_dir}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
