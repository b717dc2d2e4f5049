# The Windows release: one zip, made by the normal Windows build, with everything a Windows user
# or a host's developer needs in one folder: thesaurus.dll, thes.exe, the bundled lexicon, the
# interface header and the module's .def file, the licence and a README for Windows.
set(THES_RELEASE_NAME thesaurus-${PROJECT_VERSION}-win32)
set(THES_RELEASE_ZIP ${CMAKE_BINARY_DIR}/${THES_RELEASE_NAME}.zip)
set(_release_dir ${CMAKE_BINARY_DIR}/release)
set(_stage ${_release_dir}/${THES_RELEASE_NAME})

# Windows' Notepad of old shows only CR LF line ends.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${_release_dir}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
set(_license ${PROJECT_SOURCE_DIR}/LICENSE)
if(EXISTS ${_license})
  set(_copy_license COMMAND ${CMAKE_COMMAND} -E copy ${_license} ${_stage}/LICENSE.txt)
else()
  message(WARNING "no LICENSE in ${PROJECT_SOURCE_DIR}: the Windows release lacks its licence")
  set(_copy_license "")
  set(_license "")
endif()

# The programs go in without their debugging information (a tenth of the size).
add_custom_command(
  OUTPUT ${THES_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage} ${THES_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${_stage}/thesaurus.dll $<TARGET_FILE:thesaurus>
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${_stage}/thes.exe $<TARGET_FILE:thes>
  COMMAND ${CMAKE_COMMAND} -E copy ${THES_HEBREW_LEXICON} ${PROJECT_SOURCE_DIR}/include/thesaurus.h
          ${PROJECT_SOURCE_DIR}/src/thes/thesaurus.def ${_release_dir}/README.txt ${_stage}
  ${_copy_license}
  COMMAND ${CMAKE_COMMAND} -E chdir ${_release_dir}
          ${CMAKE_COMMAND} -E tar cf ${THES_RELEASE_ZIP} --format=zip ${THES_RELEASE_NAME}
  DEPENDS thesaurus thes ${THES_HEBREW_LEXICON} ${PROJECT_SOURCE_DIR}/include/thesaurus.h
          ${PROJECT_SOURCE_DIR}/src/thes/thesaurus.def ${_release_dir}/README.txt ${_license}
  COMMENT "Packing the Windows release ${THES_RELEASE_NAME}.zip"
  VERBATIM)
add_custom_target(windows_release ALL DEPENDS ${THES_RELEASE_ZIP})
add_dependencies(windows_release hebrew_lexicon)
