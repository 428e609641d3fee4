# Media readers: ID3v1 tags, ASF (WMA) headers, and the JPEG path of the thumbnail maker.
set(MEDIA_DIR ${SRC}/cataloguing)
# A reader's open file may serve a scan's content digest too.
set(SOURCE_FILE ${SRC}/metadata/SourceFile.cpp ${SRC}/metadata/ContentDigest.cpp)
pixlore_fuzz_target(fuzz_id3v1 ${MEDIA_DIR}/Mp3Tag.cpp ${SRC}/metadata/TextHelpers.cpp ${SOURCE_FILE})
pixlore_fuzz_target(fuzz_asf ${MEDIA_DIR}/WmaReader.cpp ${SRC}/metadata/TextHelpers.cpp ${LOCALE_SOURCE}
    ${SOURCE_FILE})
pixlore_fuzz_target(fuzz_thumbnail
    ${MEDIA_DIR}/Thumbnail.cpp ${MEDIA_DIR}/ImageDecode.cpp ${MEDIA_DIR}/ImageDecodeRaw.cpp
    ${MEDIA_DIR}/ImageDecodeContainers.cpp
    ${MEDIA_DIR}/JpegCodec.cpp ${MEDIA_DIR}/JpegDecompress.cpp ${MEDIA_DIR}/ThumbnailOrientation.cpp
    ${MEDIA_DIR}/JpegDcDecoder.cpp ${METADATA_SOURCES} ${LOCALE_SOURCE})
target_link_libraries(fuzz_thumbnail PRIVATE PkgConfig::TURBOJPEG PkgConfig::LIBJPEG
    PkgConfig::LIBRAW)
pixlore_fuzz_target(fuzz_jpeg_dc ${MEDIA_DIR}/JpegDcDecoder.cpp)
