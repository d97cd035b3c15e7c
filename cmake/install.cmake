# What "cmake --install" lays out: the two programs, and a catalogue for each po/LANGUAGE.po.

# Not stripped: the crash report takes its function names from the symbol table.
install(TARGETS dolcan pvxui RUNTIME DESTINATION bin)

find_program(MSGFMT msgfmt REQUIRED)
file(GLOB translations CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
foreach(translation IN LISTS translations)
    cmake_path(GET translation STEM language)
    set(catalogue ${PROJECT_BINARY_DIR}/${language}.mo)
    add_custom_command(OUTPUT ${catalogue} DEPENDS ${translation}
        COMMAND ${MSGFMT} --check-format --output-file=${catalogue} ${translation} VERBATIM)
    add_custom_target(catalogue_${language} ALL DEPENDS ${catalogue})
    install(FILES ${catalogue} DESTINATION share/locale/${language}/LC_MESSAGES RENAME pvxui.mo)
endforeach()
