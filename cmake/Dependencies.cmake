# The libraries that Inkvale calls. scripts/setup installs them on Debian.

find_package(PkgConfig REQUIRED)

pkg_check_modules(Cairo REQUIRED IMPORTED_TARGET cairo-pdf>=1.16 cairo-ft)
pkg_check_modules(Exif REQUIRED IMPORTED_TARGET libexif)
pkg_check_modules(FreeType REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(Jpeg REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(Jxr REQUIRED IMPORTED_TARGET libjxr)
pkg_check_modules(Lcms REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(OpenJpeg REQUIRED IMPORTED_TARGET libopenjp2>=2.5)
pkg_check_modules(Png REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(Tiff REQUIRED IMPORTED_TARGET libtiff-4>=4.5)
pkg_check_modules(Zlib REQUIRED IMPORTED_TARGET zlib)
