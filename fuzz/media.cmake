# Media readers: ID3v1 tags, ASF (WMA) headers, and the JPEG path of the thumbnail maker.
set(MEDIA_DIR ${SRC}/cataloguing)
pixlore_fuzz_target(fuzz_id3v1 ${MEDIA_DIR}/Mp3Tag.cpp)
pixlore_fuzz_target(fuzz_asf ${MEDIA_DIR}/WmaReader.cpp)
pixlore_fuzz_target(fuzz_thumbnail
    ${MEDIA_DIR}/Thumbnail.cpp ${MEDIA_DIR}/ImageDecode.cpp ${MEDIA_DIR}/ImageDecodeRaw.cpp
    ${MEDIA_DIR}/JpegCodec.cpp)
target_link_libraries(fuzz_thumbnail PRIVATE PkgConfig::TURBOJPEG PkgConfig::LIBRAW)
