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
          ${CMAKE_SOURCE_DIR}/app/bibliotecas/manual-marcadores.js ${CMAKE_SOURCE_DIR}/app/nucleo/i18n.js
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
# The program's own copyright line comes from the configuration.
list(APPEND LICENCA_DEPENDE ${CMAKE_SOURCE_DIR}/src/configuracao/configuracao.cpp)
add_custom_command(
  OUTPUT ${COPYRIGHT_GERADO}
  COMMAND ${NODE} ${KELVARO_PACOTE_DIR}/licencas.mjs ${CMAKE_SOURCE_DIR} ${COPYRIGHT_GERADO}
  DEPENDS ${LICENCA_DEPENDE}
  COMMENT "Writing the copyright file"
  VERBATIM)
add_custom_target(kelvaro_licencas ALL DEPENDS ${COPYRIGHT_GERADO})

# ---------------------------------------------------------------------------
# What Debian's tools look for beside the program: the manual page in both
# languages, the changelog and the software centres' description, each
# stamped with this version and the build's date (SOURCE_DATE_EPOCH when
# set, so a release can be built again byte for byte).
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kelvaro.app")
set(KELVARO_MANTENEDOR "Kelvaro <pacotes@kelvaro.app>")
string(TIMESTAMP KELVARO_DATA_DO_MANUAL "%Y-%m-%d" UTC)
string(TIMESTAMP KELVARO_DATA_DO_CHANGELOG "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(PACOTE_GERADO ${CMAKE_BINARY_DIR}/pacote)
configure_file(${KELVARO_PACOTE_DIR}/kelvaro.1.in ${PACOTE_GERADO}/man/kelvaro.1 @ONLY)
configure_file(${KELVARO_PACOTE_DIR}/kelvaro.pt_BR.1.in ${PACOTE_GERADO}/man/pt_BR/kelvaro.1 @ONLY)
configure_file(${KELVARO_PACOTE_DIR}/app.kelvaro.viewer.metainfo.xml.in
               ${PACOTE_GERADO}/app.kelvaro.viewer.metainfo.xml @ONLY)
# A native package (its version has no Debian revision) keeps its changelog
# as changelog.gz.
file(CONFIGURE OUTPUT ${PACOTE_GERADO}/doc/changelog @ONLY CONTENT [=[
kelvaro (@PROJECT_VERSION@) stable; urgency=medium

  * Kelvaro @PROJECT_VERSION@.

 -- @KELVARO_MANTENEDOR@  @KELVARO_DATA_DO_CHANGELOG@
]=])
# Compressed as Debian asks: the most, and without the file's name and time.
set(PACOTE_COMPRIMIDOS)
foreach(arquivo man/kelvaro.1 man/pt_BR/kelvaro.1 doc/changelog)
  add_custom_command(
    OUTPUT ${PACOTE_GERADO}/${arquivo}.gz
    COMMAND gzip -9nkf ${PACOTE_GERADO}/${arquivo}
    DEPENDS ${PACOTE_GERADO}/${arquivo}
    VERBATIM)
  list(APPEND PACOTE_COMPRIMIDOS ${PACOTE_GERADO}/${arquivo}.gz)
endforeach()
add_custom_target(kelvaro_documentos ALL DEPENDS ${PACOTE_COMPRIMIDOS})

# Everything the package installs, built by one target: `cpack` builds
# nothing itself.
add_custom_target(kelvaro_pacote)
add_dependencies(kelvaro_pacote kelvaro kelvaro_manual kelvaro_licencas kelvaro_documentos)

# ---------------------------------------------------------------------------
# What the package installs.
install(TARGETS kelvaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The editor test opens this sample at line 3. "Beside the program" on Linux
# is the program's own folder under lib, not /usr/bin.
install(FILES ${CMAKE_SOURCE_DIR}/recursos/teste-editor.txt
        DESTINATION lib/kelvaro/recursos)

install(FILES ${MANUAL_INSTALADO_DIR}/manual.pt.md ${MANUAL_INSTALADO_DIR}/manual.en.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${COPYRIGHT_GERADO} ${PACOTE_GERADO}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PACOTE_GERADO}/man/kelvaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACOTE_GERADO}/man/pt_BR/kelvaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/pt_BR/man1)
install(FILES ${PACOTE_GERADO}/app.kelvaro.viewer.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${KELVARO_PACOTE_DIR}/kelvaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVARO_PACOTE_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME kelvaro)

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
# Lines of the control file's long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Visualizador read-only de arquivos de texto e código: abre um arquivo por vez,
com realce de sintaxe, Markdown renderizado e tema claro ou escuro. Offline.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVARO_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the binary links (GTK and WebKitGTK
# among them), with the versions its symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pkexec asks for the authorisation an update's installation needs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, pkexec")

include(CPack)
