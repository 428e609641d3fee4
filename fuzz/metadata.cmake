# Image metadata reader: the JPEG, TIFF, HEIF, PNG, WebP and JPEG XL paths of TimgData, each followed by the
# information texts, the tag list, the embedded preview and the IPTC datasets.
pixlore_fuzz_target(fuzz_image_jpeg ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
pixlore_fuzz_target(fuzz_image_tiff ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
# The HEIF and AVIF container (libheif) and the EXIF item and XMP packet it holds.
pixlore_fuzz_target(fuzz_image_heif ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
# PNG and WebP (our own chunk walks) and JPEG XL (libjxl), with their EXIF and XMP.
pixlore_fuzz_target(fuzz_image_container ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
# Camera raw files: CR3 and RAF through LibRaw, and the TIFF-structured kinds' directory walk.
pixlore_fuzz_target(fuzz_image_raw ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
