#include "AdManager.h"

#include "processor/FixedText.h"
#include "processor/ServiceTexts.h"

#include <atomic>
#include <exception>
#include <initializer_list>

namespace
{
constexpr FixedText advertAddress { "https://ads.murravine.com/v1/advert" };
constexpr FixedText viewAddress { "https://ads.murravine.com/v1/advert/view" };
constexpr FixedText productParameterName { "product" };
constexpr FixedText instanceParameterName { "instance" };
constexpr FixedText adIdParameterName { "ad" };
constexpr FixedText advertMethod { "GET" };

// The framework's JSON reader follows nesting by recursion, and it adds up the
// leading digits of a number in a 64-bit integer without a check, so a longer
// run of digits overflows it (undefined behaviour); it reads an exponent into
// an int the same way. An answer nested deeper than any advert needs, holding
// a run of digits longer than these are sure to carry, or a minus sign
// without a digit after it, is refused before it reaches the reader. Strings
// (in double or single quotes, as the reader takes them) are skipped.
bool isWithinJsonReaderLimits (const juce::String& body)
{
    constexpr int maxDepth = 64;
    constexpr int maxDigits = 18;         // an integer, or a fraction's digits
    constexpr int maxExponentDigits = 9;  // an exponent, read into an int

    int depth = 0, digits = 0, digitLimit = maxDigits;
    juce::juce_wchar quote = 0;

    for (auto p = body.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == '\\')
            {
                if ((p + 1).isEmpty())
                    break;

                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }

            continue;
        }

        if (c >= '0' && c <= '9')
        {
            if (++digits > digitLimit)
                return false;

            continue;
        }

        digits = 0;

        // Digits after an 'e' are an exponent (anywhere else outside strings
        // an 'e' cannot be followed by digits the reader accepts).
        if (c == 'e' || c == 'E')
            digitLimit = maxExponentDigits;
        else if (c != '+' && c != '-')
            digitLimit = maxDigits;

        // The reader takes whatever follows a minus sign (after white space)
        // as the number's first digit, even a quote that would start a string
        // here. Valid JSON has a digit there; anything else is refused.
        if (c == '-')
        {
            auto next = (p + 1).findEndOfWhitespace();

            if (! (*next >= '0' && *next <= '9'))
                return false;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

bool isSurrogate (juce::juce_wchar c)
{
    return c >= 0xd800 && c <= 0xdfff;
}

bool containsSurrogate (const juce::String& text)
{
    for (auto c : text)
        if (isSurrogate (c))
            return true;

    return false;
}

// The framework's JSON reader turns every \uXXXX escape into a character of
// its own, so a character beyond U+FFFF written the usual way, as an escaped
// pair of UTF-16 surrogates ("\ud83d\ude00"), comes out as two surrogate code
// points, which are not text. Pairs are joined into their character; a
// surrogate without its partner becomes U+FFFD.
juce::String joinSurrogatePairs (const juce::String& text)
{
    if (! containsSurrogate (text))
        return text;

    juce::MemoryOutputStream out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (c >= 0xd800 && c <= 0xdbff && *p >= 0xdc00 && *p <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
        else if (isSurrogate (c))
            c = 0xfffd;

        out.appendUTF8Char (c);
    }

    return out.toUTF8();
}

bool isLinkCharacter (juce::juce_wchar c)
{
    // RFC 3986's unreserved and reserved characters and '%', less '$', which
    // a shell expands even inside double quotes.
    static const juce::String punctuation ("-._~:/?#[]@!&'()*+,;=%");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || punctuation.containsChar (c);
}

// Set only while an AdManager::ScopedServiceOverride is alive.
std::atomic<const AdManager::ServiceAddresses*> overriddenAddresses { nullptr };
} // namespace

AdManager::ServiceAddresses AdManager::productionAddresses()
{
    return { advertAddress.decode(), viewAddress.decode() };
}

AdManager::ServiceAddresses AdManager::defaultAddresses()
{
    if (const auto* addresses = overriddenAddresses.load())
        return *addresses;

    return productionAddresses();
}

AdManager::ScopedServiceOverride::ScopedServiceOverride (ServiceAddresses replacement)
    : addresses (std::move (replacement)),
      previous (overriddenAddresses.exchange (&addresses))
{
}

AdManager::ScopedServiceOverride::~ScopedServiceOverride()
{
    overriddenAddresses = previous;
}

AdManager::AdManager (ServiceAddresses serviceAddresses)
    : addresses (std::move (serviceAddresses))
{
}

AdManager::~AdManager()
{
    stopThreads();
}

template <typename Argument, typename Handler>
std::function<void (Argument)> AdManager::makeResultHandler (Handler handle)
{
    return [safe = juce::Component::SafePointer<AdManager> (this), handle] (Argument result)
    {
        juce::MessageManager::callAsync ([safe, handle, result = std::move (result)]
        {
            if (auto* manager = safe.getComponent())
                handle (*manager, result);
        });
    };
}

template <typename Worker>
void AdManager::settle (std::shared_ptr<Worker>& worker)
{
    if (worker != nullptr && worker->isThreadRunning() && ! worker->stop (stopTimeoutMs))
        FetchWorker::release (std::move (worker), 0);
}

template <typename Worker>
void AdManager::start (std::shared_ptr<Worker>& slot, std::shared_ptr<Worker> worker)
{
    FetchWorker::release (std::move (slot), stopTimeoutMs);
    slot = std::move (worker);
    slot->startThread();
}

void AdManager::fetchAdvertisement()
{
    if (advertThread != nullptr && advertThread->isThreadRunning())
        return;

    try
    {
        const auto instance = settingsManager.getValue (instanceKey.decode());
        const auto product = productText.decode();

        if (instance.isEmpty() || product.isEmpty())
            return;

        advertCallback = makeResultHandler<juce::String> ([] (AdManager& manager, const juce::String& body)
                                                          { manager.handleAdvertisementJson (body); });

        const WebRequest::Parameters parameters { { productParameterName.decode(), product },
                                                  { instanceParameterName.decode(), instance } };

        start (advertThread, std::make_shared<AsyncWebFetcher> (juce::URL (addresses.advert), parameters,
               advertCallback, advertMethod.decode()));
    }
    catch (const std::exception&)
    {
    }
}

std::optional<AdManager::Advert> AdManager::parseAdvertisement (const juce::String& body)
{
    if (! isWithinJsonReaderLimits (body))
        return std::nullopt;

    const auto parsed = juce::JSON::parse (body);
    auto* object = parsed.getDynamicObject();

    if (object == nullptr || object->getProperties().isEmpty())
        return std::nullopt;

    // An object or an array is no text: as text the framework would describe
    // it, for an object by its address in memory, which must neither be shown
    // nor sent back to the service.
    const auto text = [object] (const char* name)
    {
        const auto& value = object->getProperty (name);
        return value.isObject() || value.isArray() ? juce::String() : joinSurrogatePairs (value.toString());
    };

    return Advert { text ("ad_public_id"), text ("ad_copy"), text ("ad_copy_highlighted"),
                    text ("image_url"),    text ("link_url"), text ("link_button_text") };
}

void AdManager::handleAdvertisementJson (juce::String body)
{
    settle (advertThread);

    const auto advert = parseAdvertisement (body);

    if (! advert.has_value())
        return;

    adPublicId = advert->adPublicId;
    adCopy = advert->adCopy;
    adCopyHighlighted = advert->adCopyHighlighted;
    imageUrl = advert->imageUrl;
    linkUrl = advert->linkUrl;
    linkButtonText = advert->linkButtonText;

    fetchImageFromUrl();
}

void AdManager::fetchImageFromUrl()
{
    try
    {
        imageCallback = makeResultHandler<juce::Image> ([] (AdManager& manager, const juce::Image& picture)
                                                        { manager.handleAdvertisementImage (picture); });

        start (imageThread, std::make_shared<AsyncImageFetcher> (juce::URL (imageUrl), imageCallback));
    }
    catch (const std::exception&)
    {
    }
}

void AdManager::handleAdvertisementImage (juce::Image picture)
{
    settle (imageThread);
    image = std::move (picture);

    if (onAdLoaded != nullptr)
        onAdLoaded();
}

void AdManager::registerAdView()
{
    try
    {
        const auto instance = settingsManager.getValue (instanceKey.decode());

        if (instance.isEmpty() || adPublicId.isEmpty())
            return;

        viewCallback = makeResultHandler<juce::String> ([] (AdManager& manager, const juce::String&)
                                                        { settle (manager.viewThread); });

        const WebRequest::Parameters parameters { { adIdParameterName.decode(), adPublicId },
                                                  { instanceParameterName.decode(), instance } };

        start (viewThread, std::make_shared<AsyncWebFetcher> (juce::URL (addresses.view), parameters,
               viewCallback, WebRequest::bodyMethod.decode()));
    }
    catch (const std::exception&)
    {
    }
}

void AdManager::stopThreads()
{
    // All three are told first, so that their waits overlap.
    for (auto* worker : std::initializer_list<FetchWorker*> { advertThread.get(), viewThread.get(), imageThread.get() })
        if (worker != nullptr && worker->isThreadRunning())
            worker->requestStop();

    FetchWorker::release (std::move (advertThread), stopTimeoutMs);
    FetchWorker::release (std::move (viewThread), stopTimeoutMs);
    FetchWorker::release (std::move (imageThread), stopTimeoutMs);
}

bool AdManager::isOpenableLink (const juce::String& link)
{
    const auto scheme = link.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    if ((scheme != "http" && scheme != "https") || ! link.contains ("://"))
        return false;

    for (auto c : link)
        if (! isLinkCharacter (c))
            return false;

    const auto authority = link.fromFirstOccurrenceOf ("://", false, false)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);
    const auto host = authority.fromLastOccurrenceOf ("@", false, false)
                          .upToLastOccurrenceOf (":", false, false);

    return host.isNotEmpty();
}
