/*
 * Reads rating, keywords, title, description and GPS position from an XMP packet and from sidecar
 * files beside an image. XmpWalk streams the XML once, remembering which recognised property
 * element is open and whether it held rdf:li items, and hands each value to takeValue, which
 * applies the rules of that property. Properties written as attributes of any element are taken
 * too. readXmpSidecars reads each ".xmp"/".XMP" sidecar whole and merges them in order, so a later
 * sidecar overrides an earlier one for each property it sets.
 */
#include "metadata/Xmp.h"

#include "metadata/SourceFile.h"

#include <QXmlStreamReader>

#include <cmath>

namespace
{

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kXmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kLightroom = QStringLiteral("http://ns.adobe.com/lightroom/1.0/");
const QString kExif = QStringLiteral("http://ns.adobe.com/exif/1.0/");

enum class Property {
    None,
    Rating,
    Subject,
    Hierarchical,
    Title,
    Description,
    Latitude,
    Longitude
};

Property propertyOf(QStringView ns, QStringView name)
{
    if (ns == kXmp && name == u"Rating")
        return Property::Rating;
    if (ns == kDc && name == u"subject")
        return Property::Subject;
    if (ns == kDc && name == u"title")
        return Property::Title;
    if (ns == kDc && name == u"description")
        return Property::Description;
    if (ns == kLightroom && name == u"hierarchicalSubject")
        return Property::Hierarchical;
    if (ns == kExif && name == u"GPSLatitude")
        return Property::Latitude;
    if (ns == kExif && name == u"GPSLongitude")
        return Property::Longitude;
    return Property::None;
}

void addKeyword(XmpFacts& facts, const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    // Kept once each in first-seen order; comparison is case-sensitive.
    if (!trimmed.isEmpty() && !facts.keywords.contains(trimmed))
        facts.keywords << trimmed;
}

// One value of a property: its text for a simple property, one list item for a bag, a
// sequence or an alternative.
void takeValue(XmpFacts& facts, Property property, const QString& value)
{
    switch (property) {
    case Property::Rating: {
        bool ok = false;
        const double rating = value.trimmed().toDouble(&ok);
        // "4.6" gives 5; values outside -1..5 keep the earlier rating.
        if (ok && rating >= -1 && rating <= 5)
            facts.rating = int(std::lround(rating));
        break;
    }
    case Property::Subject:
        addKeyword(facts, value);
        break;
    case Property::Hierarchical:
        // Only the last level is kept: "Places|France|Paris" adds "Paris".
        addKeyword(facts, value.section(QLatin1Char('|'), -1));
        break;
    case Property::Title:
        // The first value wins, so of several alternative items only the first counts.
        if (facts.title.isEmpty())
            facts.title = value.trimmed();
        break;
    case Property::Description:
        if (facts.description.isEmpty())
            facts.description = value.trimmed();
        break;
    case Property::Latitude:
        // Longitude relies on xmpCoordinate's ±180 limit, and an unreadable longitude clears an
        // earlier one.
        if (const auto v = xmpCoordinate(value); v && std::abs(*v) <= 90)
            facts.latitude = v;
        break;
    case Property::Longitude:
        facts.longitude = xmpCoordinate(value);
        break;
    case Property::None:
        break;
    }
}

// Properties written as attributes of a description: xmp:Rating="4".
void takeAttributes(XmpFacts& facts, const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const Property property = propertyOf(attribute.namespaceUri(), attribute.name());
        if (property != Property::None)
            takeValue(facts, property, attribute.value().toString());
    }
}

class XmpWalk
{
public:
    explicit XmpWalk(const QByteArray& packet) : m_reader(packet) {}

    XmpFacts run()
    {
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                // Text can arrive in several Characters events; they are joined until the next
                // start or end.
                m_text += m_reader.text();
                break;
            default:
                break;
            }
        }
        return m_facts;
    }

private:
    void start()
    {
        ++m_depth;
        m_text.clear();
        takeAttributes(m_facts, m_reader.attributes());
        // One property at a time: elements nested inside it start none, and an rdf:li at any depth
        // marks list form.
        if (m_property == Property::None) {
            m_property = propertyOf(m_reader.namespaceUri(), m_reader.name());
            // The depth where its end tag is expected, so inner end tags such as rdf:Bag do not
            // close it.
            m_propertyDepth = m_depth;
            m_hadItems = false;
        } else if (m_reader.namespaceUri() == kRdf && m_reader.name() == u"li") {
            m_hadItems = true;
        }
    }

    void end()
    {
        const bool item = m_reader.namespaceUri() == kRdf && m_reader.name() == u"li";
        if (m_property != Property::None) {
            if (item)
                takeValue(m_facts, m_property, m_text);
            else if (m_depth == m_propertyDepth) {
                // Without items the element's own text is the value; with items each rdf:li end
                // already delivered one.
                if (!m_hadItems)
                    takeValue(m_facts, m_property, m_text);
                m_property = Property::None;
            }
        }
        m_text.clear();
        --m_depth;
    }

    QXmlStreamReader m_reader;
    XmpFacts m_facts;
    Property m_property = Property::None;
    int m_depth = 0;
    int m_propertyDepth = 0;
    bool m_hadItems = false;
    QString m_text;
};

} // namespace

XmpFacts parseXmp(const QByteArray& packet)
{
    // On malformed XML the reader stops at the error and the facts gathered up to it are returned.
    if (packet.isEmpty() || packet.size() > kMaxXmpBytes)
        return {};
    return XmpWalk(packet).run();
}

void mergeXmp(XmpFacts& into, const XmpFacts& over)
{
    if (over.rating)
        into.rating = over.rating;
    if (!over.keywords.isEmpty())
        into.keywords = over.keywords;
    if (!over.title.isEmpty())
        into.title = over.title;
    if (!over.description.isEmpty())
        into.description = over.description;
    // Both coordinates move together, so a position never mixes two sources.
    if (over.hasPosition()) {
        into.latitude = over.latitude;
        into.longitude = over.longitude;
    }
}

std::optional<double> xmpCoordinate(const QString& text)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    double sign = 1;
    const QChar last = value.back().toUpper();
    // "48,51.5N" stays positive, "2,21W" becomes negative.
    if (last == u'N' || last == u'S' || last == u'E' || last == u'W') {
        sign = (last == u'S' || last == u'W') ? -1 : 1;
        value.chop(1);
    }
    const QStringList parts = value.split(QLatin1Char(','));
    // Degrees, minutes, seconds: "48,30.6" gives 48 + 30.6/60 = 48.51.
    if (parts.size() > 3)
        return std::nullopt;
    double result = 0;
    double scale = 1;
    for (const QString& part : parts) {
        bool ok = false;
        const double number = part.trimmed().toDouble(&ok);
        // Minutes and seconds must lie in 0 up to but not including 60; only degrees may be
        // negative.
        if (!ok || !std::isfinite(number) || (scale < 1 && (number < 0 || number >= 60)))
            return std::nullopt;
        result += number * scale;
        scale /= 60;
    }
    result *= sign;
    if (std::abs(result) > 180)
        return std::nullopt;
    return result;
}

QStringList xmpSidecarPaths(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QStringList bases;
    // The dot must follow the last slash and not start the name: "/p/img.jpg" tries "/p/img" then
    // "/p/img.jpg" as bases; "/p/.hidden" only itself.
    if (dot > slash + 1)
        bases << path.left(dot);
    bases << path;
    QStringList found;
    for (const QString& base : bases) {
        for (const char* extension : {".xmp", ".XMP"}) {
            const QString candidate = base + QLatin1String(extension);
            if (pathKindOf(candidate) == PathKind::File && !found.contains(candidate))
                found << candidate;
        }
    }
    return found;
}

XmpFacts readXmpSidecars(const QString& path)
{
    XmpFacts facts;
    for (const QString& sidecar : xmpSidecarPaths(path)) {
        SourceFile file;
        // A sidecar that cannot be opened, is too large or reads short is skipped, not fatal.
        if (!file.openForReading(sidecar) || file.size() > kMaxXmpBytes)
            continue;
        QByteArray bytes(qsizetype(file.size()), Qt::Uninitialized);
        if (file.readChunked(bytes.data(), bytes.size()) != bytes.size())
            continue;
        mergeXmp(facts, parseXmp(bytes));
    }
    return facts;
}
