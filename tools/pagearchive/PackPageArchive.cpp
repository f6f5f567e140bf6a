// Packs the page's six built files into the archive that the module carries.
//
//   varnel_pack_page_archive <dist folder> <archive to write>
//
// The entries are deflated and written in a fixed order: the hashed module script and
// style sheet (found in the dist folder's assets/), then the compatibility files and
// the document. The build fails when a file is missing, when a hashed name is not
// unique, or when the document refers to other hashed names than the ones packed.

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "varnel_pack_page_archive: " << message << std::endl;
        return 1;
    }

    juce::String findHashedEntry (const juce::File& dist, const juce::String& extension, juce::String& error)
    {
        const auto found = dist.getChildFile ("assets").findChildFiles (juce::File::findFiles, false, "studio-*." + extension);
        if (found.size() != 1)
        {
            error = "expected exactly one assets/studio-*." + extension + " in " + dist.getFullPathName()
                  + ", found " + juce::String (found.size());
            return {};
        }
        return "assets/" + found.getFirst().getFileName();
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: varnel_pack_page_archive <dist folder> <archive>");

    const juce::File dist (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File archive (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::String error;
    const auto script = findHashedEntry (dist, "js", error);
    if (script.isEmpty())
        return fail (error);
    const auto styles = findHashedEntry (dist, "css", error);
    if (styles.isEmpty())
        return fail (error);

    const juce::StringArray entries { script, styles, "varnel-compat.css", "varnel-compat.js",
                                      "varnel-dialog-base.css", "studio.html" };

    for (const auto& name : entries)
        if (! dist.getChildFile (name).existsAsFile())
            return fail ("missing " + dist.getChildFile (name).getFullPathName());

    const auto document = dist.getChildFile ("studio.html").loadFileAsString();
    for (const auto& name : { script, styles })
        if (! document.contains ("./" + name))
            return fail ("studio.html does not refer to ./" + name);

    // A fixed time keeps the archive the same for the same page.
    const juce::Time entryTime (2026, 8, 10, 0, 0, 0, 0, false);

    juce::ZipFile::Builder builder;
    for (const auto& name : entries)
        builder.addEntry (new juce::FileInputStream (dist.getChildFile (name)), 9, name, entryTime);

    juce::TemporaryFile temporary (archive);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return fail ("cannot write " + archive.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace " + archive.getFullPathName());

    return 0;
}
