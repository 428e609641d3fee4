# Image metadata reader: the JPEG path and the TIFF path of TimgData, each followed by the
# information texts, the tag list, the embedded preview and the IPTC datasets.
pixlore_fuzz_target(fuzz_image_jpeg ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
pixlore_fuzz_target(fuzz_image_tiff ${METADATA_SOURCES} ${LOCALE_SOURCE} fuzz_image_common.h)
