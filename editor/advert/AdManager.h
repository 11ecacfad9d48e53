#pragma once

#include "AsyncImageFetcher.h"
#include "AsyncWebFetcher.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// Fetches the advert the overlay shows: asks the advert service for its
// texts, downloads its picture and reports when both steps are done; registers
// the view when the overlay is closed. Every request runs on a worker thread;
// results come back by two posted calls and are dropped once this object is
// gone. Everything else runs on the message thread.
//
// A Component only so that posted calls can hold it through a SafePointer;
// it is never shown.
class AdManager : public juce::Component
{
public:
    // Where the advert service is reached.
    struct ServiceAddresses
    {
        juce::String advert; // the advert request
        juce::String view;   // the view registration
    };

    static ServiceAddresses productionAddresses();

    // The addresses of a manager made without explicit ones: the production
    // service, unless a ScopedServiceOverride is alive. Tests point a whole
    // window's advert at a local server with one.
    static ServiceAddresses defaultAddresses();

    class ScopedServiceOverride
    {
    public:
        explicit ScopedServiceOverride (ServiceAddresses addresses);
        ~ScopedServiceOverride();

    private:
        const ServiceAddresses addresses;
        const ServiceAddresses* const previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedServiceOverride)
    };

    // How long stopping waits for each running worker.
    static constexpr int stopTimeoutMs = 5000;

    explicit AdManager (ServiceAddresses addresses = defaultAddresses());
    ~AdManager() override;

    // Starts the advert request unless one is running; makes none without a
    // stored instance value.
    void fetchAdvertisement();

    // Starts the download of imageUrl.
    void fetchImageFromUrl();

    // Registers with the service that the advert was seen.
    void registerAdView();

    // The six texts of one advert, as the service's answer carries them.
    struct Advert
    {
        juce::String adPublicId;
        juce::String adCopy;
        juce::String adCopyHighlighted;
        juce::String imageUrl;
        juce::String linkUrl;
        juce::String linkButtonText;
    };

    // Reads the service's answer: a JSON object with at least one property
    // gives its six texts (an absent property, an object or an array gives an
    // empty text, a number its decimal text; escaped surrogate pairs become
    // their character); anything else is refused, and
    // so is an answer nested more than 64 deep, holding a run of more than 18
    // digits outside its strings or a minus sign without a digit after it.
    // Touches nothing else, so it may run on any thread.
    static std::optional<Advert> parseAdvertisement (const juce::String& body);

    // Message-thread handlers of the two results, reached only through the
    // posted calls.
    void handleAdvertisementJson (juce::String body);
    void handleAdvertisementImage (juce::Image picture);

    // Stops and releases the three workers.
    void stopThreads();

    // True for a link the overlay may hand to the system browser: an http or
    // https address with a host, made only of characters that are legal in a
    // URL and that no shell reads as special (the browser is started through
    // a shell command line on some systems).
    static bool isOpenableLink (const juce::String& link);

    SettingsManager settingsManager;
    std::shared_ptr<AsyncWebFetcher> advertThread;
    std::shared_ptr<AsyncImageFetcher> imageThread;
    std::shared_ptr<AsyncWebFetcher> viewThread;
    std::function<void (juce::String)> advertCallback;
    std::function<void (juce::Image)> imageCallback;
    std::function<void (juce::String)> viewCallback;
    std::function<void()> onAdLoaded;
    juce::String adPublicId;
    juce::String adCopy;
    juce::String adCopyHighlighted;
    juce::String imageUrl;
    juce::Image image;
    juce::String linkUrl;
    juce::String linkButtonText;

private:
    // Lets a worker whose result has arrived finish; it is at the end of run().
    template <typename Worker>
    static void settle (std::shared_ptr<Worker>& worker);

    // Puts a new worker in `slot`, in place of the previous one, and starts it.
    template <typename Worker>
    static void start (std::shared_ptr<Worker>& slot, std::shared_ptr<Worker> worker);

    // A handler that posts its argument on to the message thread, where it
    // reaches handle (manager, argument) only while this manager exists.
    template <typename Argument, typename Handler>
    std::function<void (Argument)> makeResultHandler (Handler handle);

    const ServiceAddresses addresses;

    JUCE_DECLARE_NON_COPYABLE (AdManager)
};
