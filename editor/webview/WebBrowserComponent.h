#pragma once

#include "PageTransport.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace webview
{
    /** A browser view for the editor on Linux.

        It offers the interface of a framework browser component with native
        integration (native functions, initialisation data, a resource provider and
        events) on top of a helper process that runs WebKitGTK, whose window is embedded
        through XEmbed; the host process itself never loads GTK or WebKit. The helper
        starts when the view first shows on screen and ends when the view is hidden or
        destroyed; a page that was open comes back when the view shows again.

        The page is served only by the resource provider, under
        getResourceProviderRoot(); every navigation is first offered to pageAboutToLoad.
        Messages from the page are checked (size, nesting, envelope) and dropped when
        they fail. */
    class WebBrowserComponent : public juce::Component
    {
    public:
        struct Resource
        {
            std::vector<std::byte> data;
            juce::String mimeType;
        };

        using ResourceProvider = std::function<std::optional<Resource> (const juce::String& path)>;
        using NativeFunctionArgs = webview::NativeFunctionArgs;
        using NativeFunctionCompletion = webview::NativeFunctionCompletion;
        using NativeFunction = webview::NativeFunction;

        /** Which engine renders the page. On Linux every choice is the WebKitGTK view
            of the helper process. */
        enum class Backend { defaultBackend, webview2 };

        class Options
        {
        public:
            Options withNativeIntegrationEnabled (bool enabled = true) const;
            Options withInitialisationData (const juce::String& name, const juce::var& value) const;
            Options withBackend (Backend backend) const;
            Options withResourceProvider (ResourceProvider provider, std::optional<juce::String> allowedOrigin = std::nullopt) const;
            Options withNativeFunction (const juce::Identifier& name, NativeFunction function) const;

            bool isNativeIntegrationEnabled() const noexcept { return nativeIntegration; }
            Backend getBackend() const noexcept { return backend; }
            const ResourceProvider& getResourceProvider() const noexcept { return resourceProvider; }
            const std::optional<juce::String>& getAllowedOrigin() const noexcept { return allowedOrigin; }
            const NativeFunctions& getNativeFunctions() const noexcept { return nativeFunctions; }

            /** An object whose every property is an array of the values given for it. */
            juce::var getInitialisationData() const;

        private:
            bool nativeIntegration = false;
            Backend backend = Backend::defaultBackend;
            ResourceProvider resourceProvider;
            std::optional<juce::String> allowedOrigin;
            NativeFunctions nativeFunctions;
            std::vector<std::pair<juce::String, juce::var>> initialisationData;
        };

        explicit WebBrowserComponent (const Options& options);
        ~WebBrowserComponent() override;

        /** Opens a URL; before the view is on screen the URL waits until it is. */
        void goToURL (const juce::String& url);

        /** Hands an event to the page's listeners for eventId, while the view's visible
            flag is set and its page runs. */
        void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& object);

        /** Asked before every navigation; false stops it. */
        virtual bool pageAboutToLoad (const juce::String& url);

        /** Told when a page has finished loading. */
        virtual void pageFinishedLoading (const juce::String& url);

        /** The URL under which the resource provider serves, ending in "/". */
        static juce::String getResourceProviderRoot();

        /** The helper's process id while it runs, else -1. */
        int getHelperProcessId() const noexcept;

        void resized() override;

    private:
        class Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
    };
}
