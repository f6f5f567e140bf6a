/*
 * Keeps a web page running in a helper process while the view is on screen, and passes frames
 * between that process and the component. Options is built up by value and copied into Impl, which
 * holds the process, the embedded window and the last requested URL. Showing the view starts the
 * helper with a setup frame and then a load frame; its ready frame names the window to embed.
 * Later frames ask for resources, navigation decisions or native calls. Hiding, disconnection and
 * destruction all lead to shutDown, which keeps the URL for the next start.
 */
#include "WebBrowserComponent.h"

#include "HelperProcess.h"
#include "PageTransport.h"

namespace webview
{
    //==============================================================================
    WebBrowserComponent::Options WebBrowserComponent::Options::withNativeIntegrationEnabled (bool enabled) const
    {
        // Like the other with... methods, this changes a copy and leaves the original as it was,
        // so calls can be chained and a partly built Options reused.
        auto copy = *this;
        copy.nativeIntegration = enabled;
        return copy;
    }

    WebBrowserComponent::Options WebBrowserComponent::Options::withInitialisationData (const juce::String& name, const juce::var& value) const
    {
        auto copy = *this;
        copy.initialisationData.emplace_back (name, value);
        return copy;
    }

    WebBrowserComponent::Options WebBrowserComponent::Options::withBackend (Backend newBackend) const
    {
        auto copy = *this;
        copy.backend = newBackend;
        return copy;
    }

    WebBrowserComponent::Options WebBrowserComponent::Options::withResourceProvider (ResourceProvider provider,
                                                                                     std::optional<juce::String> origin) const
    {
        auto copy = *this;
        copy.resourceProvider = std::move (provider);
        copy.allowedOrigin = std::move (origin);
        return copy;
    }

    WebBrowserComponent::Options WebBrowserComponent::Options::withNativeFunction (const juce::Identifier& name, NativeFunction function) const
    {
        auto copy = *this;
        // A second function under the same name replaces the first. The key is the exact text that
        // routePageMessage looks up.
        copy.nativeFunctions[name.toString()] = std::move (function);
        return copy;
    }

    // Values group by name in the order they were added: ("a", 1), ("b", 2), ("a", 3) give {a: [1,
    // 3], b: [2]}.
    juce::var WebBrowserComponent::Options::getInitialisationData() const
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
        for (const auto& [name, value] : initialisationData)
        {
            const juce::Identifier key (name);
            // getArray cannot be null here, because this loop is what sets the properties and it
            // stores arrays. The array is copied, extended and stored back.
            auto values = object->hasProperty (key) ? *object->getProperty (key).getArray() : juce::Array<juce::var>();
            values.add (value);
            object->setProperty (key, values);
        }
        return juce::var (object.get());
    }

    //==============================================================================
    class WebBrowserComponent::Impl : private juce::ComponentMovementWatcher
    {
    public:
        Impl (WebBrowserComponent& ownerToUse, const Options& optionsToUse)
            : ComponentMovementWatcher (&ownerToUse), owner (ownerToUse), options (optionsToUse)
        {
            // Both callbacks capture this, so the process must be stopped before Impl goes; the
            // destructor does that through shutDown.
            process.onFrame = [this] (protocol::Frame& frame) { handleFrame (frame); };
            process.onDisconnected = [this] { shutDown(); };
        }

        ~Impl() { shutDown(); }

        void goToURL (const juce::String& url)
        {
            // The URL is stored first because the branch without a running helper relies on it:
            // startHelper reads currentUrl, now or when the view is next shown.
            currentUrl = url;
            if (process.isRunning())
                process.send (protocol::encode (protocol::Kind::load, 0, url.toStdString()));
            else
                updateVisibility();
        }

        void emit (const juce::Identifier& eventId, const juce::var& object)
        {
            // The view's own visible flag, as its name says: asking whether it is on
            // screen would cost a round trip to the X server for every event.
            if (owner.isVisible() && process.isRunning())
                process.send (protocol::encode (protocol::Kind::evaluate, 0, {},
                                                makeEmitScript (eventId.toString(), object)));
        }

        // Brings the helper in line with what is on screen. Repeated calls are harmless while it
        // runs, since startHelper returns at once, so several notifications for one change do not
        // reload the page.
        void updateVisibility()
        {
            if (owner.isShowing() && owner.getPeer() != nullptr)
                startHelper();
            else
                shutDown(); // a hidden view does not keep its page loaded
        }

        void updateBounds()
        {
            // Before the ready frame there is no window to size; handleFrame calls this again once
            // there is.
            if (embedded != nullptr)
                embedded->setBounds (owner.getLocalBounds());
        }

        int getProcessId() const noexcept { return process.getProcessId(); }

    private:
        // Showing and hiding of any parent window, and moves between windows.
        void componentMovedOrResized (bool, bool) override {}
        // A move to another window that leaves the view showing keeps the running helper; losing
        // the peer shuts it down.
        void componentPeerChanged() override { updateVisibility(); }
        void componentVisibilityChanged() override { updateVisibility(); }
        using ComponentMovementWatcher::componentVisibilityChanged;
        using ComponentMovementWatcher::componentMovedOrResized;

        void startHelper()
        {
            // An empty URL means goToURL has not supplied a page yet, so no process is started for
            // a blank view.
            if (process.isRunning() || currentUrl.isEmpty() || cannotStart)
                return;

            const auto executable = HelperProcess::findExecutable();
            if (! executable.existsAsFile() || ! process.start (executable))
            {
                // Without its helper the editor stays empty; trying again on every
                // visibility change would only repeat the failure.
                cannotStart = true;
                DBG ("The browser helper could not be started: " << executable.getFullPathName());
                return;
            }

            // Setup must go ahead of load: it carries the script that defines window.__JUCE__, and
            // the first document would otherwise open without it. Neither frame waits for ready,
            // as send only queues.
            process.send (protocol::encode (protocol::Kind::setup, 0, {},
                                            makeBootstrapScript (options.getInitialisationData()).toStdString()));
            process.send (protocol::encode (protocol::Kind::load, 0, currentUrl.toStdString()));
        }

        // Reached from the destructor, from a lost connection and from a hidden view, so it also
        // runs when nothing was started. It leaves currentUrl alone; after a disconnection the
        // page returns with the next goToURL or visibility change that finds the view showing.
        void shutDown()
        {
            // The framework's embedding component answers each resize of the embedded
            // window with a message that points back at itself. Deleted at once, a
            // window closed right after a resize would leave that message pointing at
            // freed memory. So it is taken off the view now, and deleted only behind
            // every message already queued, once the helper and its window are gone.
            std::unique_ptr<juce::XEmbedComponent> leaving (std::move (embedded));
            if (leaving != nullptr)
                owner.removeChildComponent (leaving.get());

            process.stop();

            if (leaving != nullptr)
                deleteAfterQueuedMessages (std::move (leaving));
        }

        static void deleteAfterQueuedMessages (std::unique_ptr<juce::XEmbedComponent> component)
        {
            // Two turns of the queue: the first also lets the X events still waiting for
            // the window be read, and whatever they post lines up before the second.
            // A message that never runs deletes the component when it is dropped.
            auto held = std::make_shared<std::unique_ptr<juce::XEmbedComponent>> (std::move (component));
            juce::MessageManager::callAsync ([held]
            {
                juce::MessageManager::callAsync ([held] { held->reset(); });
            });
        }

        // Nothing means the bytes are not valid UTF-8, which callers can tell apart from a valid
        // empty text.
        static std::optional<juce::String> readText (const std::string& bytes)
        {
            if (! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
                return std::nullopt;
            return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        }

        void handleFrame (protocol::Frame& frame)
        {
            switch (frame.kind)
            {
                case protocol::Kind::ready:
                    // The frame's id is the X window here, not a request number. The two flags let
                    // the window take keyboard focus and stop it from resizing the component,
                    // whose size comes from the view.
                    embedded = std::make_unique<juce::XEmbedComponent> ((unsigned long) frame.id, true, false);
                    owner.addAndMakeVisible (*embedded);
                    updateBounds();
                    break;

                case protocol::Kind::pageMessage:
                    handlePageMessage (frame.body);
                    break;

                case protocol::Kind::resourceRequest:
                    serveResource (frame);
                    break;

                case protocol::Kind::policyRequest:
                {
                    const auto url = readText (frame.text);
                    // A URL that is not valid UTF-8 is refused without asking the owner. A reply
                    // is sent either way, with the request's id, so the helper can match it to the
                    // waiting navigation.
                    const bool allow = url.has_value() && owner.pageAboutToLoad (*url);
                    process.send (protocol::encode (protocol::Kind::policyReply, frame.id, allow ? "1" : "0"));
                    break;
                }

                case protocol::Kind::loaded:
                    if (const auto url = readText (frame.text))
                        owner.pageFinishedLoading (*url);
                    break;

                // Other kinds are ignored, among them evaluateResult: the scripts sent here use
                // answer id 0, which asks for no answer.
                default:
                    break;
            }
        }

        void serveResource (const protocol::Frame& frame)
        {
            std::optional<Resource> resource;
            // An unreadable path, a missing provider and a provider that returns nothing all end
            // in the same not-found reply.
            if (const auto path = readText (frame.text); path && options.getResourceProvider())
                resource = options.getResourceProvider() (*path);

            if (! resource)
            {
                process.send (protocol::encode (protocol::Kind::resourceReply, frame.id));
                return;
            }

            // An empty MIME type means "not found" in the protocol, so a resource that has none
            // needs this general type to be delivered.
            const auto mime = resource->mimeType.isNotEmpty() ? resource->mimeType : juce::String ("application/octet-stream");
            // The view borrows the resource's bytes; encode copies them into the frame before
            // resource goes out of scope.
            const std::string_view body (reinterpret_cast<const char*> (resource->data.data()), resource->data.size());
            process.send (protocol::encode (protocol::Kind::resourceReply, frame.id, mime.toStdString(), body));
        }

        void handlePageMessage (const std::string& text)
        {
            if (! options.isNativeIntegrationEnabled())
                return;

            // The answer never reaches a view that has gone, and goes out on the
            // message thread whichever thread completes the call.
            juce::Component::SafePointer<WebBrowserComponent> view (&owner);
            // The return value is ignored: a message that is dropped gets no reply.
            routePageMessage (text, options.getNativeFunctions(), [view] (const juce::var& payload)
            {
                auto deliver = [view, payload]
                {
                    // The answer takes the same path as other events, so it is sent only if the
                    // view's visible flag is set and the helper runs at that moment.
                    if (auto* browser = view.getComponent())
                        browser->emitEventIfBrowserIsVisible (completeEventId, payload);
                };

                if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                    deliver();
                else
                    juce::MessageManager::callAsync (std::move (deliver));
            });
        }

        WebBrowserComponent& owner;
        // A copy, so the native functions and the provider live as long as Impl, whatever the
        // caller does with its own Options.
        const Options options;
        HelperProcess process;
        // Null until the ready frame arrives, and again from the start of shutDown.
        std::unique_ptr<juce::XEmbedComponent> embedded;
        // The last URL given to goToURL. Navigation inside the page does not update it, so a view
        // shown again opens this one.
        juce::String currentUrl;
        // Once set it stays set for the life of this view, so a later goToURL does not try again
        // either.
        bool cannotStart = false;
    };

    //==============================================================================
    WebBrowserComponent::WebBrowserComponent (const Options& options)
        : impl (std::make_unique<Impl> (*this, options))
    {
        setOpaque (false);
    }

    WebBrowserComponent::~WebBrowserComponent()
    {
        // Ends Impl while the Component base is still whole, because shutDown removes a child from
        // it and the movement watcher is still attached to it.
        impl.reset();
    }

    void WebBrowserComponent::goToURL (const juce::String& url) { impl->goToURL (url); }

    void WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object)
    {
        impl->emit (eventId, object);
    }

    // The default allows every navigation; a subclass overrides this to refuse some. The helper's
    // request waits on the result, so an override should answer quickly.
    bool WebBrowserComponent::pageAboutToLoad (const juce::String&) { return true; }
    void WebBrowserComponent::pageFinishedLoading (const juce::String&) {}

    juce::String WebBrowserComponent::getResourceProviderRoot() { return "varnel://app/"; }

    int WebBrowserComponent::getHelperProcessId() const noexcept { return impl->getProcessId(); }

    void WebBrowserComponent::resized() { impl->updateBounds(); }
}
