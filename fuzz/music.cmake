# The music tag reader on TagLib, with the ID3v1 reader it completes for MP3 files.
set(MUSIC_DIR ${SRC}/cataloguing)
pixlore_fuzz_target(fuzz_music_tags ${MUSIC_DIR}/MusicTags.cpp ${MUSIC_DIR}/MusicTagReader.cpp ${MUSIC_DIR}/Mp3Tag.cpp
    ${MUSIC_DIR}/MediaTexts.cpp ${SRC}/metadata/TextHelpers.cpp ${SRC}/metadata/SourceFile.cpp
    ${SRC}/metadata/ContentDigest.cpp)
target_link_libraries(fuzz_music_tags PRIVATE PkgConfig::TAGLIB)
