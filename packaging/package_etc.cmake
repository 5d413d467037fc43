# Run by CPack on the files it is about to package: a Debian package's configuration belongs in
# /etc, not below its /usr prefix.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(IS_DIRECTORY "${staged}/usr/etc")
  file(COPY "${staged}/usr/etc/" DESTINATION "${staged}/etc")
  file(REMOVE_RECURSE "${staged}/usr/etc")
endif()
