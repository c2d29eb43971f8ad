# The Linux package: what `cmake --install` puts where, and the .deb that
# `cpack` makes of it. Included at the end of the top-level CMakeLists.txt,
# after the kelvaro target and the icon rasterising step exist.

include(GNUInstallDirs)

set(KELVARO_PACOTE_DIR ${CMAKE_SOURCE_DIR}/packaging)

# ---------------------------------------------------------------------------
# The manual as installed for reading outside the program: version filled in
# and the platform markers resolved for Linux. The program itself carries the
# unresolved files and resolves them when the manual tab opens.
set(MANUAL_INSTALADO_DIR ${CMAKE_BINARY_DIR}/manual)
add_custom_command(
  OUTPUT ${MANUAL_INSTALADO_DIR}/manual.pt.md ${MANUAL_INSTALADO_DIR}/manual.en.md
  COMMAND ${NODE} ${KELVARO_PACOTE_DIR}/manual-instalado.mjs ${PROJECT_VERSION} ${MANUAL_INSTALADO_DIR}
  DEPENDS ${KELVARO_PACOTE_DIR}/manual-instalado.mjs
          ${CMAKE_SOURCE_DIR}/app/docs/manual.pt.md ${CMAKE_SOURCE_DIR}/app/docs/manual.en.md
          ${CMAKE_SOURCE_DIR}/app/manual-marcadores.js ${CMAKE_SOURCE_DIR}/app/i18n.js
  COMMENT "Writing the installed manual"
  VERBATIM)
add_custom_target(kelvaro_manual ALL
  DEPENDS ${MANUAL_INSTALADO_DIR}/manual.pt.md ${MANUAL_INSTALADO_DIR}/manual.en.md)

# ---------------------------------------------------------------------------
# The copyright file: the license texts of the page libraries and fonts the
# program carries, taken from the installed npm packages at each build.
set(COPYRIGHT_GERADO ${CMAKE_BINARY_DIR}/licencas/copyright)
set(LICENCA_DEPENDE ${KELVARO_PACOTE_DIR}/licencas.mjs ${CMAKE_SOURCE_DIR}/package.json
    ${CMAKE_SOURCE_DIR}/package-lock.json)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  list(APPEND LICENCA_DEPENDE ${CMAKE_SOURCE_DIR}/LICENSE)
endif()
add_custom_command(
  OUTPUT ${COPYRIGHT_GERADO}
  COMMAND ${NODE} ${KELVARO_PACOTE_DIR}/licencas.mjs ${CMAKE_SOURCE_DIR} ${COPYRIGHT_GERADO}
  DEPENDS ${LICENCA_DEPENDE}
  COMMENT "Writing the copyright file"
  VERBATIM)
add_custom_target(kelvaro_licencas ALL DEPENDS ${COPYRIGHT_GERADO})

# ---------------------------------------------------------------------------
# What the package installs.
install(TARGETS kelvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The editor test opens this sample at line 3. "Beside the program" on Linux
# is the program's own folder under lib, not /usr/bin.
install(FILES ${CMAKE_SOURCE_DIR}/recursos/teste-editor.txt
        DESTINATION lib/kelvaro/recursos)

install(FILES ${MANUAL_INSTALADO_DIR}/manual.pt.md ${MANUAL_INSTALADO_DIR}/manual.en.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${COPYRIGHT_GERADO} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${KELVARO_PACOTE_DIR}/kelvaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The window icons double as the theme icons: the same artwork at the sizes a
# desktop asks for, and the vector form for any other size.
foreach(tamanho 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_BINARY_DIR}/window-icons/window-${tamanho}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${tamanho}x${tamanho}/apps
          RENAME kelvaro.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/app/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME kelvaro.svg)

# ---------------------------------------------------------------------------
# The .deb. The desktop database and the icon cache are refreshed by the
# triggers of desktop-file-utils and hicolor-icon-theme, so the package needs
# no maintainer scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvaro)
set(CPACK_PACKAGE_VENDOR "Kelvaro")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visualizador read-only de arquivos de texto e código")
set(CPACK_PACKAGE_DESCRIPTION
  "Visualizador read-only de arquivos de texto e código: abre um arquivo por vez, com realce de sintaxe, Markdown renderizado e tema claro ou escuro. Offline.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kelvaro.app")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvaro")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the binary links (GTK and WebKitGTK
# among them), with the versions its symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pkexec asks for the authorisation an update's installation needs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, pkexec")

include(CPack)
