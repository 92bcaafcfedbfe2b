# The Debian package, made by CPack's DEB generator (scripts/package). CPack
# fills the package by running the project's own install rules, so it holds
# exactly what `cmake --install` puts in place and cannot drift from it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first Debian revision of upstream 0.1.0: vantry_0.1.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_PACKAGE_VENDOR "The Vantry developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vantry developers <vantry@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/vantry/vantry)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal address book in a ring binder")
# CPack puts the summary first and indents this as Debian's long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Vantry keeps one user's address cards in a window that looks like an
open ring binder with a sheet of four cards: names, title, home and work
address, four telephone numbers, e-mail and web address, birthday, flags
and a note. A book is one .VNT file; the older .LRB books open and merge.

It finds cards by any field or by their flags, undoes every change,
imports and exports vCard, CSV and delimited text, syncs a book both ways
with a CardDAV server, prints binder pages, phone lists and address
labels, and writes the book as web pages.

vantry-cli does the same work without a window, for scripts, backups and
conversions.]=])

# The dependencies are read from the shared libraries the programs link
# (dpkg-shlibdeps), never written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The cards are drawn in Times New Roman's metrics; Liberation Serif has them.
# A font is no shared library, so it is recommended here.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)

# The build keeps its debugging symbols (RelWithDebInfo); the package does not.
set(CPACK_STRIP_FILES ON)
# Folders 0755 whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
