# The video reader on libavformat and libavcodec, with the JPEG encoder of its thumbnail.
set(VIDEO_DIR ${SRC}/cataloguing)
pixlore_fuzz_target(fuzz_video_probe
    ${VIDEO_DIR}/VideoProbe.cpp ${VIDEO_DIR}/VideoTexts.cpp ${VIDEO_DIR}/MediaTexts.cpp ${VIDEO_DIR}/Thumbnail.cpp
    ${VIDEO_DIR}/ImageDecode.cpp ${VIDEO_DIR}/ImageDecodeRaw.cpp ${VIDEO_DIR}/ImageDecodeContainers.cpp
    ${VIDEO_DIR}/JpegCodec.cpp
    ${VIDEO_DIR}/JpegDecompress.cpp ${VIDEO_DIR}/ThumbnailOrientation.cpp
    ${VIDEO_DIR}/JpegDcDecoder.cpp ${METADATA_SOURCES} ${LOCALE_SOURCE})
target_link_libraries(fuzz_video_probe PRIVATE PkgConfig::TURBOJPEG PkgConfig::LIBJPEG
    PkgConfig::LIBRAW PkgConfig::FFMPEG)
