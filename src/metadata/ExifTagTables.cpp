/*
 * Keeps the EXIF and GPS tag tables as constant rows and turns a row into a TTagEntry for the tag
 * list. mainTagTable and gpsTagTable hand out a table as a pointer and a count. findTagRow gives
 * the row for a tag, and exifEntryFromRow or makerEntryFromRow copies that row into an entry
 * through entryFromRow. The two differ only in how they fill a missing label. Legend, pattern and
 * decoder pass into the entry unchanged: a legend is "value:text" items joined by commas, a
 * pattern a printf-style format such as "F%0.1f", and a decoder one of the functions declared in
 * ExifDecoders.h.
 */
#include "metadata/ExifTagTables.h"

#include "metadata/ExifDecoders.h"
#include "metadata/TextHelpers.h"

namespace
{

// Rows in ascending tag order. Legends are kept exactly as the program has always stored
// them: the PhotometricInterpretation legend separates its items with ", " and so only its
// first item ever matches.
constexpr TagRow kMainRows[] = {
    {0x0001, "InteroperabilityIndex", nullptr, nullptr, nullptr, nullptr},
    {0x0002, "InteroperabilityVersion", nullptr, nullptr, nullptr, nullptr},
    {0x000B, "ACDComment", nullptr, nullptr, nullptr, nullptr},
    {0x00FE, "NewSubfileType", nullptr, nullptr, nullptr, nullptr},
    {0x00FF, "SubfileType", nullptr, nullptr, nullptr, nullptr},
    {0x0100, "ImageWidth", nullptr, nullptr, nullptr, nullptr},
    {0x0101, "ImageLength", nullptr, nullptr, nullptr, nullptr},
    {0x0102, "BitsPerSample", nullptr, nullptr, nullptr, nullptr},
    {0x0103, "Compression", nullptr, "6:Jpeg,3:Uncompressed,1:TIFF", nullptr, nullptr},
    {0x0106, "PhotometricInterpretation", nullptr, "1:Monochrome, 2:RGB, 6:YCbCr", nullptr,
     nullptr},
    {0x010A, "FillOrder", nullptr, nullptr, nullptr, nullptr},
    {0x010D, "DocumentName", nullptr, nullptr, nullptr, nullptr},
    {0x010E, "ImageDescription", nullptr, nullptr, nullptr, nullptr},
    {0x010F, "Make", nullptr, nullptr, nullptr, nullptr},
    {0x0110, "Model", nullptr, nullptr, nullptr, nullptr},
    {0x0111, "StripOffsets", nullptr, nullptr, nullptr, nullptr},
    {0x0112, "Orientation", nullptr,
     "1:Normal,3:Rotated 180\xB0,6:CounterClockwise 90\xB0,8:Clockwise 90\xB0", nullptr, nullptr},
    {0x0115, "SamplesPerPixel", nullptr, nullptr, nullptr, nullptr},
    {0x0116, "RowsPerStrip", nullptr, nullptr, nullptr, nullptr},
    {0x0117, "StripByteCounts", nullptr, nullptr, nullptr, nullptr},
    {0x0118, "MinSampleValue", nullptr, nullptr, nullptr, nullptr},
    {0x0119, "MaxSampleValue", nullptr, nullptr, nullptr, nullptr},
    {0x011A, "XResolution", nullptr, nullptr, "%5.2f", nullptr},
    {0x011B, "YResolution", nullptr, nullptr, "%5.2f", nullptr},
    {0x011C, "PlanarConfiguration", nullptr, nullptr, nullptr, nullptr},
    {0x011D, "PageName", nullptr, nullptr, nullptr, nullptr},
    {0x011E, "XPosition", nullptr, nullptr, nullptr, nullptr},
    {0x011F, "YPosition", nullptr, nullptr, nullptr, nullptr},
    {0x0120, "FreeOffsets", nullptr, nullptr, nullptr, nullptr},
    {0x0121, "FreeByteCounts", nullptr, nullptr, nullptr, nullptr},
    {0x0122, "GrayReponseUnit", nullptr, nullptr, nullptr, nullptr},
    {0x0123, "GrayReponseCurve", nullptr, nullptr, nullptr, nullptr},
    {0x0124, "T4Options", nullptr, nullptr, nullptr, nullptr},
    {0x0125, "T6Options", nullptr, nullptr, nullptr, nullptr},
    {0x0128, "ResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr, nullptr},
    {0x0129, "PageNumber", nullptr, nullptr, nullptr, nullptr},
    {0x012D, "TransferFunction", nullptr, nullptr, nullptr, nullptr},
    {0x0131, "Software", nullptr, nullptr, nullptr, nullptr},
    {0x0132, "DateTime", nullptr, nullptr, nullptr, nullptr},
    {0x013B, "Artist", nullptr, nullptr, nullptr, nullptr},
    {0x013C, "HostComputer", nullptr, nullptr, nullptr, nullptr},
    {0x013D, "Predictor", nullptr, nullptr, nullptr, nullptr},
    {0x013E, "WhitePoint", nullptr, nullptr, nullptr, nullptr},
    {0x013F, "PrimaryChromaticities", nullptr, nullptr, nullptr, nullptr},
    {0x0140, "ColorMap", nullptr, nullptr, nullptr, nullptr},
    {0x0141, "HalfToneHints", nullptr, nullptr, nullptr, nullptr},
    {0x0142, "TileWidth", nullptr, nullptr, nullptr, nullptr},
    {0x0143, "TileLength", nullptr, nullptr, nullptr, nullptr},
    {0x0144, "TileOffsets", nullptr, nullptr, nullptr, nullptr},
    {0x0145, "TileByteCounts", nullptr, nullptr, nullptr, nullptr},
    {0x014A, "SubIFDs", nullptr, nullptr, nullptr, nullptr},
    {0x014C, "InkSet", nullptr, nullptr, nullptr, nullptr},
    {0x014D, "InkNames", nullptr, nullptr, nullptr, nullptr},
    {0x014E, "NumberOfInks", nullptr, nullptr, nullptr, nullptr},
    {0x0150, "DotRange", nullptr, nullptr, nullptr, nullptr},
    {0x0151, "TargetPrinter", nullptr, nullptr, nullptr, nullptr},
    {0x0152, "ExtraSample", nullptr, nullptr, nullptr, nullptr},
    {0x0153, "SampleFormat", nullptr, nullptr, nullptr, nullptr},
    {0x0154, "SMinSampleValue", nullptr, nullptr, nullptr, nullptr},
    {0x0155, "SMaxSampleValue", nullptr, nullptr, nullptr, nullptr},
    {0x0156, "TransferRange", nullptr, nullptr, nullptr, nullptr},
    {0x0157, "ClipPath", nullptr, nullptr, nullptr, nullptr},
    {0x0158, "XClipPathUnits", nullptr, nullptr, nullptr, nullptr},
    {0x0159, "YClipPathUnits", nullptr, nullptr, nullptr, nullptr},
    {0x015A, "Indexed", nullptr, nullptr, nullptr, nullptr},
    {0x015B, "JPEGTables", nullptr, nullptr, nullptr, nullptr},
    {0x015F, "OPIProxy", nullptr, nullptr, nullptr, nullptr},
    {0x0200, "JPEGProc", nullptr, nullptr, nullptr, nullptr},
    {0x0201, "JPEGInterchangeFormat", nullptr, nullptr, nullptr, nullptr},
    {0x0202, "JPEGInterchangeFormatLength", nullptr, nullptr, nullptr, nullptr},
    {0x0203, "JPEGRestartInterval", nullptr, nullptr, nullptr, nullptr},
    {0x0205, "JPEGLosslessPredictors", nullptr, nullptr, nullptr, nullptr},
    {0x0206, "JPEGPointTransforms", nullptr, nullptr, nullptr, nullptr},
    {0x0207, "JPEGQTables", nullptr, nullptr, nullptr, nullptr},
    {0x0208, "JPEGDCTables", nullptr, nullptr, nullptr, nullptr},
    {0x0209, "JPEGACTables", nullptr, nullptr, nullptr, nullptr},
    {0x0211, "YCbCrCoefficients", nullptr, nullptr, nullptr, nullptr},
    {0x0212, "YCbCrSubSampling", nullptr, nullptr, nullptr, nullptr},
    {0x0213, "YCbCrPositioning", nullptr, "1:Centered,2:Co-sited", nullptr, nullptr},
    {0x0214, "ReferenceBlackWhite", nullptr, nullptr, nullptr, nullptr},
    {0x02BC, "ExtensibleMetadataPlatform", nullptr, nullptr, nullptr, nullptr},
    {0x0301, "Gamma", nullptr, nullptr, nullptr, nullptr},
    {0x0302, "ICCProfileDescriptor", nullptr, nullptr, nullptr, nullptr},
    {0x0303, "SRGBRenderingIntent", nullptr, nullptr, nullptr, nullptr},
    {0x0304, "ImageTitle", nullptr, nullptr, nullptr, nullptr},
    {0x1000, "RelatedImageFileFormat", nullptr, nullptr, nullptr, nullptr},
    {0x1001, "RelatedImageWidth", nullptr, nullptr, nullptr, nullptr},
    {0x1002, "RelatedImageHeight", nullptr, nullptr, nullptr, nullptr},
    {0x5001, "ResolutionXUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5002, "ResolutionYUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5003, "ResolutionXLengthUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5004, "ResolutionYLengthUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5005, "PrintFlags", nullptr, nullptr, nullptr, nullptr},
    {0x5006, "PrintFlagsVersion", nullptr, nullptr, nullptr, nullptr},
    {0x5007, "PrintFlagsCrop", nullptr, nullptr, nullptr, nullptr},
    {0x5008, "PrintFlagsBleedWidth", nullptr, nullptr, nullptr, nullptr},
    {0x5009, "PrintFlagsBleedWidthScale", nullptr, nullptr, nullptr, nullptr},
    {0x500A, "HalftoneLPI", nullptr, nullptr, nullptr, nullptr},
    {0x500B, "HalftoneLPIUnit", nullptr, nullptr, nullptr, nullptr},
    {0x500C, "HalftoneDegree", nullptr, nullptr, nullptr, nullptr},
    {0x500D, "HalftoneShape", nullptr, nullptr, nullptr, nullptr},
    {0x500E, "HalftoneMisc", nullptr, nullptr, nullptr, nullptr},
    {0x500F, "HalftoneScreen", nullptr, nullptr, nullptr, nullptr},
    {0x5010, "JPEGQuality", nullptr, nullptr, nullptr, nullptr},
    {0x5011, "GridSize", nullptr, nullptr, nullptr, nullptr},
    {0x5012, "ThumbnailFormat", nullptr, nullptr, nullptr, nullptr},
    {0x5013, "ThumbnailWidth", nullptr, nullptr, nullptr, nullptr},
    {0x5014, "ThumbnailHeight", nullptr, nullptr, nullptr, nullptr},
    {0x5015, "ThumbnailColorDepth", nullptr, nullptr, nullptr, nullptr},
    {0x5016, "ThumbnailPlanes", nullptr, nullptr, nullptr, nullptr},
    {0x5017, "ThumbnailRawBytes", nullptr, nullptr, nullptr, nullptr},
    {0x5018, "ThumbnailSize", nullptr, nullptr, nullptr, nullptr},
    {0x5019, "ThumbnailCompressedSize", nullptr, nullptr, nullptr, nullptr},
    {0x501A, "ColorTransferFunction", nullptr, nullptr, nullptr, nullptr},
    {0x501B, "ThumbnailData", nullptr, nullptr, nullptr, nullptr},
    {0x5020, "ThumbnailImageWidth", nullptr, nullptr, nullptr, nullptr},
    {0x5021, "ThumbnailImageHeight", nullptr, nullptr, nullptr, nullptr},
    {0x5022, "ThumbnailBitsPerSample", nullptr, nullptr, nullptr, nullptr},
    {0x5023, "ThumbnailCompression", nullptr, nullptr, nullptr, nullptr},
    {0x5024, "ThumbnailPhotometricInterp", nullptr, nullptr, nullptr, nullptr},
    {0x5025, "ThumbnailImageDescription", nullptr, nullptr, nullptr, nullptr},
    {0x5026, "ThumbnailEquipMake", nullptr, nullptr, nullptr, nullptr},
    {0x5027, "ThumbnailEquipModel", nullptr, nullptr, nullptr, nullptr},
    {0x5028, "ThumbnailStripOffsets", nullptr, nullptr, nullptr, nullptr},
    {0x5029, "ThumbnailOrientation", nullptr, nullptr, nullptr, nullptr},
    {0x502A, "ThumbnailSamplesPerPixel", nullptr, nullptr, nullptr, nullptr},
    {0x502B, "ThumbnailRowsPerStrip", nullptr, nullptr, nullptr, nullptr},
    {0x502C, "ThumbnailStripBytesCount", nullptr, nullptr, nullptr, nullptr},
    {0x502D, "ThumbnailResolutionX", nullptr, nullptr, nullptr, nullptr},
    {0x502E, "ThumbnailResolutionY", nullptr, nullptr, nullptr, nullptr},
    {0x502F, "ThumbnailPlanarConfig", nullptr, nullptr, nullptr, nullptr},
    {0x5030, "ThumbnailResolutionUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5031, "ThumbnailTransferFunction", nullptr, nullptr, nullptr, nullptr},
    {0x5032, "ThumbnailSoftwareUsed", nullptr, nullptr, nullptr, nullptr},
    {0x5033, "ThumbnailDateTime", nullptr, nullptr, nullptr, nullptr},
    {0x5034, "ThumbnailArtist", nullptr, nullptr, nullptr, nullptr},
    {0x5035, "ThumbnailWhitePoint", nullptr, nullptr, nullptr, nullptr},
    {0x5036, "ThumbnailPrimaryChromaticities", nullptr, nullptr, nullptr, nullptr},
    {0x5037, "ThumbnailYCbCrCoefficients", nullptr, nullptr, nullptr, nullptr},
    {0x5038, "ThumbnailYCbCrSubsampling", nullptr, nullptr, nullptr, nullptr},
    {0x5039, "ThumbnailYCbCrPositioning", nullptr, nullptr, nullptr, nullptr},
    {0x503A, "ThumbnailRefBlackWhite", nullptr, nullptr, nullptr, nullptr},
    {0x503B, "ThumbnailCopyRight", nullptr, nullptr, nullptr, nullptr},
    {0x5090, "LuminanceTable", nullptr, nullptr, nullptr, nullptr},
    {0x5091, "ChrominanceTable", nullptr, nullptr, nullptr, nullptr},
    {0x5100, "FrameDelay", nullptr, nullptr, nullptr, nullptr},
    {0x5101, "LoopCount", nullptr, nullptr, nullptr, nullptr},
    {0x5110, "PixelUnit", nullptr, nullptr, nullptr, nullptr},
    {0x5111, "PixelPerUnitX", nullptr, nullptr, nullptr, nullptr},
    {0x5112, "PixelPerUnitY", nullptr, nullptr, nullptr, nullptr},
    {0x5113, "PaletteHistogram", nullptr, nullptr, nullptr, nullptr},
    {0x800D, "ImageID", nullptr, nullptr, nullptr, nullptr},
    {0x80E3, "Matteing", nullptr, nullptr, nullptr, nullptr},
    {0x80E4, "DataType", nullptr, nullptr, nullptr, nullptr},
    {0x80E5, "ImageDepth", nullptr, nullptr, nullptr, nullptr},
    {0x80E6, "TileDepth", nullptr, nullptr, nullptr, nullptr},
    {0x828D, "CFARepeatPatternDim", nullptr, nullptr, nullptr, nullptr},
    {0x828E, "CFAPattern", nullptr, nullptr, nullptr, nullptr},
    {0x828F, "BatteryLevel", nullptr, nullptr, nullptr, nullptr},
    {0x8298, "Copyright", nullptr, nullptr, nullptr, nullptr},
    {0x829A, "ExposureTime", nullptr, nullptr, "%s sec", nullptr},
    {0x829D, "FNumber", nullptr, nullptr, "F%0.1f", nullptr},
    {0x83BB, "IPTC/NAA", "IPTC/NAA", nullptr, nullptr, nullptr},
    {0x84E3, "IT8RasterPadding", nullptr, nullptr, nullptr, nullptr},
    {0x84E5, "IT8ColorTable", nullptr, nullptr, nullptr, nullptr},
    {0x8649, "ImageResourceInformation", nullptr, nullptr, nullptr, nullptr},
    {0x8769, "ExifOffset", nullptr, nullptr, nullptr, nullptr},
    {0x8773, "InterColorProfile", nullptr, nullptr, nullptr, nullptr},
    {0x8822, "ExposureProgram", nullptr,
     "0:Unidentified,1:Manual,2:Normal,3:Aperture priority,4:Shutter "
     "priority,5:Creative(slow),6:Action(high-speed),7:Portrait mode,8:Landscape mode",
     nullptr, nullptr},
    {0x8824, "SpectralSensitivity", nullptr, nullptr, nullptr, nullptr},
    {0x8825, "GPSInfo", nullptr, nullptr, nullptr, nullptr},
    {0x8827, "ISOSpeedRatings", nullptr, nullptr, nullptr, nullptr},
    {0x8828, "OECF", nullptr, nullptr, nullptr, nullptr},
    {0x8829, "Interlace", nullptr, nullptr, nullptr, nullptr},
    {0x882A, "TimeZoneOffset", nullptr, nullptr, nullptr, nullptr},
    {0x882B, "SelfTimerMode", nullptr, nullptr, nullptr, nullptr},
    {0x9000, "ExifVersion", nullptr, nullptr, nullptr, nullptr},
    {0x9003, "DateTimeOriginal", nullptr, nullptr, nullptr, nullptr},
    {0x9004, "DateTimeDigitized", nullptr, nullptr, nullptr, nullptr},
    {0x9101, "ComponentsConfiguration", nullptr, nullptr, nullptr, decodeComponents},
    {0x9102, "CompressedBitsPerPixel", nullptr, nullptr, nullptr, nullptr},
    {0x9201, "ShutterSpeedValue", nullptr, nullptr, nullptr, decodeShutterSpeed},
    {0x9202, "ApertureValue", nullptr, nullptr, "F%0.1f", nullptr},
    {0x9203, "BrightnessValue", nullptr, nullptr, nullptr, nullptr},
    {0x9204, "ExposureBiasValue", nullptr, nullptr, nullptr, nullptr},
    {0x9205, "MaxApertureValue", nullptr, nullptr, "F%0.1f", nullptr},
    {0x9206, "SubjectDistance", nullptr, nullptr, nullptr, nullptr},
    {0x9207, "MeteringMode", nullptr,
     "0:Unknown,1:Average,2:Center,3:Spot,4:MultiSpot,5:MultiSegment,6:Partial", nullptr, nullptr},
    {0x9208, "LightSource", nullptr,
     "0:Unidentified,1:Daylight,2:Fluorescent,3:Tungsten,10:Flash,17:Std A,18:Std B,19:Std C",
     nullptr, nullptr},
    {0x9209, "Flash", nullptr, nullptr, nullptr, decodeFlash},
    {0x920A, "FocalLength", nullptr, nullptr, "%5.2f mm", nullptr},
    {0x920B, "FlashEnergy", nullptr, nullptr, nullptr, nullptr},
    {0x920C, "SpatialFrequencyResponse", nullptr, nullptr, nullptr, nullptr},
    {0x920D, "Noise", nullptr, nullptr, nullptr, nullptr},
    {0x920E, "FocalPlaneXResolution", nullptr, nullptr, nullptr, nullptr},
    {0x920F, "FocalPlaneYResolution", nullptr, nullptr, nullptr, nullptr},
    {0x9210, "FocalPlaneResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr,
     nullptr},
    {0x9211, "ImageNumber", nullptr, nullptr, nullptr, nullptr},
    {0x9212, "SecurityClassification", nullptr, nullptr, nullptr, nullptr},
    {0x9213, "ImageHistory", nullptr, nullptr, nullptr, nullptr},
    {0x9214, "SubjectLocation", nullptr, nullptr, nullptr, nullptr},
    {0x9215, "ExposureIndex", nullptr, nullptr, nullptr, nullptr},
    {0x9216, "TIFF/EPStandardID", nullptr, nullptr, nullptr, nullptr},
    {0x9217, "SensingMethod", nullptr, nullptr, nullptr, nullptr},
    {0x923F, "StoNits", nullptr, nullptr, nullptr, nullptr},
    {0x927C, "MakerNote", nullptr, nullptr, nullptr, nullptr},
    {0x9286, "UserComment", nullptr, nullptr, nullptr, decodeUserComment},
    {0x9290, "SubSecTime", nullptr, nullptr, nullptr, nullptr},
    {0x9291, "SubSecTimeOriginal", nullptr, nullptr, nullptr, nullptr},
    {0x9292, "SubSecTimeDigitized", nullptr, nullptr, nullptr, nullptr},
    {0x953C, "ImageSourceData", nullptr, nullptr, nullptr, nullptr},
    {0x9C9B, "Title", nullptr, nullptr, nullptr, decodeUnicodeText},
    {0x9C9C, "Comments", nullptr, nullptr, nullptr, decodeUnicodeText},
    {0x9C9D, "Author", nullptr, nullptr, nullptr, decodeUnicodeText},
    {0x9C9E, "Keywords", nullptr, nullptr, nullptr, decodeUnicodeText},
    {0x9C9F, "Subject", nullptr, nullptr, nullptr, decodeUnicodeText},
    {0xA000, "FlashPixVersion", nullptr, nullptr, nullptr, nullptr},
    {0xA001, "ColorSpace", nullptr, "0:sBW,1:sRGB", nullptr, nullptr},
    {0xA002, "ExifImageWidth", nullptr, nullptr, nullptr, nullptr},
    {0xA003, "ExifImageLength", nullptr, nullptr, nullptr, nullptr},
    {0xA004, "RelatedSoundFile", nullptr, nullptr, nullptr, nullptr},
    {0xA005, "InteroperabilityOffset", nullptr, nullptr, nullptr, nullptr},
    {0xA20B, "FlashEnergy", nullptr, nullptr, nullptr, nullptr},
    {0xA20C, "SpatialFrequencyResponse", nullptr, nullptr, nullptr, nullptr},
    {0xA20E, "FocalPlaneXResolution", nullptr, nullptr, nullptr, nullptr},
    {0xA20F, "FocalPlaneYResolution", nullptr, nullptr, nullptr, nullptr},
    {0xA210, "FocalPlaneResolutionUnit", nullptr, "1:None Specified,2:Inch,3:Centimeter", nullptr,
     nullptr},
    {0xA211, "ImageNumber", nullptr, nullptr, nullptr, nullptr},
    {0xA212, "SecurityClassification", nullptr, nullptr, nullptr, nullptr},
    {0xA213, "ImageHistory", nullptr, nullptr, nullptr, nullptr},
    {0xA214, "SubjectLocation", nullptr, nullptr, nullptr, nullptr},
    {0xA215, "ExposureIndex", nullptr, nullptr, nullptr, nullptr},
    {0xA216, "TIFF/EPStandardID", "TIFF/EPStandardID", nullptr, nullptr, nullptr},
    {0xA217, "SensingMethod", nullptr,
     "0:Unknown,1:MonochromeArea,2:OneChipColorArea,3:TwoChipColorArea,4:ThreeChipColorArea,5:"
     "ColorSequentialArea,6:MonochromeLinear,7:TriLinear,8:ColorSequentialLinear",
     nullptr, nullptr},
    {0xA300, "FileSource", nullptr, "1:Unknown,3:Digital Still Camera", nullptr, nullptr},
    {0xA301, "SceneType", nullptr, "0:Unknown,1:Directly Photographed", nullptr, nullptr},
    {0xA302, "CFAPattern", nullptr, nullptr, nullptr, nullptr},
    {0xA401, "CustomRendered", nullptr, "0:Normal process,1:Custom process", nullptr, nullptr},
    {0xA402, "ExposureMode", nullptr, "0:Auto,1:Manual,2:Auto bracket", nullptr, nullptr},
    {0xA403, "WhiteBalance", nullptr, "0:Auto,1:Manual", nullptr, nullptr},
    {0xA404, "DigitalZoomRatio", nullptr, nullptr, nullptr, nullptr},
    {0xA405, "FocalLengthin35mmFilm", "Focal Length in 35mm Film", nullptr, "%5.2f mm", nullptr},
    {0xA406, "SceneCaptureType", nullptr, "0:Standard,1:Landscape,2:Portrait,3:Night scene",
     nullptr, nullptr},
    {0xA407, "GainControl", nullptr,
     "0:None,1:Low gain up,2:High gain up,3:Low gain down,4:High gain down", nullptr, nullptr},
    {0xA408, "Contrast", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, nullptr},
    {0xA409, "Saturation", nullptr, "0:Normal,1:Low,2:High", nullptr, nullptr},
    {0xA40A, "Sharpness", nullptr, "0:Normal,1:Soft,2:Hard", nullptr, nullptr},
    {0xA40B, "DeviceSettingDescription", nullptr, nullptr, nullptr, nullptr},
    {0xA40C, "SubjectDistanceRange", nullptr, "0:Unknown,1:Macro,2:Close view,3:Distant view",
     nullptr, nullptr},
    {0xA420, "ImageUniqueID", nullptr, "0:Close view,1:Distant view", nullptr, nullptr},
};
// The row count is written out here so that adding or removing a row stops the build until this
// number is changed to match. Some names appear under two tags, for example FlashEnergy at 0x920B
// and 0xA20B, and CFAPattern at 0x828E and 0xA302, so a name does not identify a row; only the tag
// does. Adjacent string literals join at compile time, so the ExposureProgram legend reads
// "4:Shutter priority" and the SensingMethod legend "5:ColorSequentialArea", with no separator
// added at the break. Legend items need not be in value order: the Compression legend lists 6
// before 3 before 1.
static_assert(sizeof kMainRows / sizeof kMainRows[0] == 250, "the main table has 250 rows");

// The GPS rows run from tag 0 to tag 30 without a gap, so row i holds tag i. Their labels come
// from the label rule, for example "GPSLatitudeRef" gives "GPSLatitude Ref" and "GPSDOP" stays
// "GPSDOP", because a run of capitals gets no blank inside it. The four coordinate rows (2, 4, 20
// and 22) share decodeGpsDegrees, and the time stamp row uses decodeGpsTime. Every other row keeps
// the text the directory walk made.
constexpr TagRow kGpsRows[] = {
    {0, "GPSVersionID", nullptr, nullptr, nullptr, nullptr},
    {1, "GPSLatitudeRef", nullptr, nullptr, nullptr, nullptr},
    {2, "GPSLatitude", nullptr, nullptr, nullptr, decodeGpsDegrees},
    {3, "GPSLongitudeRef", nullptr, nullptr, nullptr, nullptr},
    {4, "GPSLongitude", nullptr, nullptr, nullptr, decodeGpsDegrees},
    {5, "GPSAltitudeRef", nullptr, "0:Sealevel", nullptr, nullptr},
    {6, "GPSAltitude", nullptr, nullptr, nullptr, nullptr},
    {7, "GPSTimeStamp", nullptr, nullptr, nullptr, decodeGpsTime},
    {8, "GPSSatellites", nullptr, nullptr, nullptr, nullptr},
    {9, "GPSStatus", nullptr, nullptr, nullptr, nullptr},
    {10, "GPSMeasureMode", nullptr, nullptr, nullptr, nullptr},
    {11, "GPSDOP", nullptr, nullptr, nullptr, nullptr},
    {12, "GPSSpeedRef", nullptr, nullptr, nullptr, nullptr},
    {13, "GPSSpeed", nullptr, nullptr, nullptr, nullptr},
    {14, "GPSTrackRef", nullptr, nullptr, nullptr, nullptr},
    {15, "GPSTrack", nullptr, nullptr, nullptr, nullptr},
    {16, "GPSImageDirectionRef", nullptr, nullptr, nullptr, nullptr},
    {17, "GPSImageDirection", nullptr, nullptr, nullptr, nullptr},
    {18, "GPSMapDatum", nullptr, nullptr, nullptr, nullptr},
    {19, "GPSDestLatitudeRef", nullptr, nullptr, nullptr, nullptr},
    {20, "GPSDestLatitude", nullptr, nullptr, nullptr, decodeGpsDegrees},
    {21, "GPSDestLongitudeRef", nullptr, nullptr, nullptr, nullptr},
    {22, "GPSDestLongitude", nullptr, nullptr, nullptr, decodeGpsDegrees},
    {23, "GPSDestBearingkRef", nullptr, nullptr, nullptr, nullptr},
    {24, "GPSDestBearing", nullptr, nullptr, nullptr, nullptr},
    {25, "GPSDestDistanceRef", nullptr, nullptr, nullptr, nullptr},
    {26, "GPSDestDistance", nullptr, nullptr, nullptr, nullptr},
    {27, "GPSProcessingMode", nullptr, nullptr, nullptr, nullptr},
    {28, "GPSAreaInformation", nullptr, nullptr, nullptr, nullptr},
    {29, "GPSDateStamp", nullptr, nullptr, nullptr, nullptr},
    {30, "GPSDifferential", nullptr, nullptr, nullptr, nullptr},
};
// The same guard as for the main table: the count is written out here and in the header comment on
// gpsTagTable, and the build stops when it no longer matches the rows.
static_assert(sizeof kGpsRows / sizeof kGpsRows[0] == 31, "the GPS table has 31 rows");

// A nullptr column becomes a null QString, which is empty, rather than being handed to
// ansiToString. This is how "none" in a legend or pattern column reaches the entry.
QString optionalText(const char* text)
{
    return text ? ansiToString(text) : QString();
}

// Copies every column of a row into a fresh entry, with the label chosen by the caller. The name
// is always converted, since every row in both tables has a name. The strings are converted anew
// on each call, so entries never point into the tables' text.
TTagEntry entryFromRow(const TagRow& row, const QString& label)
{
    TTagEntry entry;
    entry.TagNumber = row.tag;
    entry.TagName = ansiToString(row.name);
    entry.Label = label;
    // An empty legend and an empty pattern mean the row has none. The legend stays one
    // comma-joined text here and is not split into items.
    entry.Legend = optionalText(row.legend);
    entry.Pattern = optionalText(row.pattern);
    // The decoder pointer is copied as it is, so rows without a decoder carry nullptr into the
    // entry.
    entry.decoder = row.decoder;
    return entry;
}

} // namespace

// The count comes from the array itself, so it follows any change to the rows. The pointer refers
// to static constant data and stays valid for the whole run of the program.
TagTable mainTagTable()
{
    return {kMainRows, sizeof kMainRows / sizeof kMainRows[0]};
}

// Built the same way as mainTagTable, over the 31 GPS rows.
TagTable gpsTagTable()
{
    return {kGpsRows, sizeof kGpsRows / sizeof kGpsRows[0]};
}

// Scans from the first row and stops at the first tag that matches. Because the scan does not rely
// on the ascending order, a row placed out of order is still found. A tag that is in no row costs
// a full pass, which is 250 comparisons in the main table, and gives nullptr.
const TagRow* findTagRow(const TagTable& table, uint16_t tag)
{
    for (std::size_t i = 0; i < table.count; ++i) {
        if (table.rows[i].tag == tag)
            return &table.rows[i];
    }
    return nullptr;
}

QString labelFromName(const QString& name)
{
    QString label;
    // Starting as true keeps any blank from going in front of the first character.
    bool previousCapital = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Only ASCII A-Z count as capitals. Digits, lower-case letters and signs such as '/' all
        // count as non-capitals, so without its own label "FocalLengthin35mmFilm" would give
        // "Focal Lengthin35mm Film", with no blank before the digits.
        const bool capital = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        // A blank goes in only where a capital follows a non-capital. So "ExifImageWidth" gives
        // "Exif Image Width", while the capitals of "ISOSpeed" stay together.
        if (i > 0 && capital && !previousCapital)
            label += QLatin1Char(' ');
        label += c;
        // The first character counts as a capital whatever it is. So a lower-case first letter
        // followed by a capital gets no blank: "aB" stays "aB".
        previousCapital = i == 0 || capital;
    }
    return label;
}

// A label written in the row is used word for word, so 0xA405 shows "Focal Length in 35mm Film"
// instead of the label rule's result. Only rows with no label go through labelFromName.
TTagEntry exifEntryFromRow(const TagRow& row)
{
    // The name is converted here only to feed the label rule. entryFromRow converts it again for
    // TagName.
    const QString name = ansiToString(row.name);
    return entryFromRow(row, row.label ? ansiToString(row.label) : labelFromName(name));
}

// Maker rows fall back to the bare name with no blanks inserted, so a row named "ISOSpeedRatings"
// without a label is shown as "ISOSpeedRatings".
TTagEntry makerEntryFromRow(const TagRow& row)
{
    return entryFromRow(row, ansiToString(row.label ? row.label : row.name));
}
