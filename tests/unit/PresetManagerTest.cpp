/*
 * Exercises PresetManager against real folders under the common documents folder, which the
 * fixture wipes before and after every test. A preset is a file named by its sanitised name plus
 * the extension, kept in either a user folder or a default folder. The tests cover listing, unique
 * names, saving as CRLF XML through a temporary file, and loading, where any failed load must
 * leave the caller's tree exactly as it was. makeState builds trees in the processor's layout, and
 * presetNameIn reads the stored name back out, so a test can tell which file was loaded. The
 * inotify watch and mkfifo tie the file to Linux.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "processor/presets/PresetManager.h"
#include "processor/state/StateTree.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Builds the path anew on each call, so the fixture and the tests always agree on the folder that
// gets wiped.
juce::File testRoot()
{
    return platform::getCommonDocumentsFolder().getChildFile ("PresetManagerTest");
}

// Lets EXPECT_EQ compare a name list with a std::vector literal and print both sides on failure.
std::vector<std::string> toVector (const juce::StringArray& names)
{
    std::vector<std::string> result;
    for (const auto& n : names)
        result.push_back (n.toStdString());
    return result;
}

// A state laid out the way the processor writes it, with a curve that is
// easy to recognise after a round trip.
juce::ValueTree makeState (const juce::String& presetName, float control1X = 12.5f)
{
    Model::Curve curve { 0.0f, 0.0f, control1X, 20.0f, 66.0f, 80.0f, 100.0f, 100.0f };
    Model::Fadeout fadeout;
    fadeout.shouldFadeOut = false;
    Model::Preset preset;
    preset.presetName = presetName;

    // Both the internal tree and the root carry version 1; the root holds the parameter state,
    // then the internal state.
    juce::ValueTree internal (StateIds::internalState);
    internal.setProperty (StateIds::version, 1, nullptr);
    internal.appendChild (curveToTree (curve), nullptr);
    internal.appendChild (fadeoutToTree (fadeout), nullptr);
    internal.appendChild (presetToTree (preset), nullptr);

    // The root is the element the saved file opens with, as the header check in
    // SavedFileHasTheHeaderCrlfLinesAndRoundTrips shows.
    juce::ValueTree root (StateIds::pluginState);
    root.setProperty (StateIds::version, 1, nullptr);
    root.appendChild (createParameterState(), nullptr);
    root.appendChild (internal, nullptr);
    return root;
}

// The name comes from the stored preset tree, not from the file name. Tests write a distinct name
// into each file, so this shows which file a load actually read.
juce::String presetNameIn (const juce::ValueTree& state)
{
    Model::Preset preset;
    presetFromTree (state.getChildWithName (StateIds::internalState).getChildWithName (StateIds::presetTree), preset);
    return preset.presetName;
}

// A tree that a failed load must leave exactly as it was.
juce::ValueTree makeSentinel()
{
    juce::ValueTree sentinel ("Sentinel");
    sentinel.setProperty ("marker", 42, nullptr);
    return sentinel;
}

class PresetManagerTest : public ::testing::Test
{
protected:
    // Deleting the root both before and after keeps any test from seeing folders or files left by
    // another.
    void SetUp() override { testRoot().deleteRecursively(); }
    void TearDown() override { testRoot().deleteRecursively(); }

    // Creates an empty preset file of that file name in the folder.
    static void touch (const juce::File& folder, const juce::String& fileName)
    {
        // The ASSERTs here only return from touch, not from the calling test. The content "x" is
        // not valid XML, so touched files suit listing tests only.
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText ("x"));
    }
};
} // namespace

TEST_F (PresetManagerTest, RootFolderLiesUnderTheDocumentsFolderAndIsNeverCreated)
{
    const auto makerFolder = platform::getCommonDocumentsFolder().getChildFile ("Murravine DSP");
    // The maker folder is removed first, so its absence afterwards shows that getPresetRootFolder
    // only builds the path and never creates it.
    makerFolder.deleteRecursively();

    const auto root = getPresetRootFolder();
    EXPECT_EQ (root, makerFolder.getChildFile ("Murra Stallout"));
    EXPECT_FALSE (makerFolder.exists());
    // The extension is given here without its dot; the constructor adds the dot, as the next test
    // shows.
    EXPECT_EQ (presetFileExtension(), "mspreset");
}

TEST_F (PresetManagerTest, ConstructorNormalisesTheExtensionAndCreatesTheFolders)
{
    // The extension with or without its leading dot must give the same ".abc", and both preset
    // folders must exist after construction.
    for (const juce::String given : { "abc", ".abc" })
    {
        SCOPED_TRACE (given);
        testRoot().deleteRecursively();

        PresetManager manager (testRoot(), given);
        EXPECT_EQ (manager.getExtension(), ".abc");
        EXPECT_EQ (manager.getRootFolder(), testRoot());
        EXPECT_EQ (manager.getUserFolder(), testRoot().getChildFile ("User Presets"));
        EXPECT_EQ (manager.getDefaultFolder(), testRoot().getChildFile ("Default Presets"));
        EXPECT_TRUE (manager.getUserFolder().isDirectory());
        EXPECT_TRUE (manager.getDefaultFolder().isDirectory());

        // The name is trimmed and its forbidden characters are dropped: "  My:Preset?  " becomes
        // "MyPreset", then ".abc" is added.
        EXPECT_EQ (manager.getPresetFile ("  My:Preset?  ", PresetFolder::User),
                   manager.getUserFolder().getChildFile ("MyPreset.abc"));
        EXPECT_EQ (manager.getPresetFile ("Deep", PresetFolder::Default),
                   manager.getDefaultFolder().getChildFile ("Deep.abc"));
        // A leading "~" is part of the name, not a path of its own.
        EXPECT_EQ (manager.getPresetFile ("~tape", PresetFolder::User),
                   juce::File (manager.getUserFolder().getFullPathName() + "/~tape.abc"));
        // Any selector other than Default means the user folder.
        EXPECT_EQ (manager.getPresetFile ("Deep", static_cast<PresetFolder> (7)),
                   manager.getUserFolder().getChildFile ("Deep.abc"));
    }
}

TEST_F (PresetManagerTest, SanitiseNameTrimsFirstThenRemovesForbiddenCharacters)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "  My:Preset?  ", "MyPreset" },
        { "   ", "" },
        { "", "" },
        { "a<b>c:d\"e/f\\g|h?i*j", "abcdefghij" },
        { "???", "" },
        { " ? x", " x" },       // the blank exposed by the removal stays
        { "Lo-Fi (slow) #2.", "Lo-Fi (slow) #2." },
        { "\tTab\n", "Tab" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (PresetManager::sanitiseName (input), expected) << "input: [" << input << "]";
}

TEST_F (PresetManagerTest, NamesAreCutFromFileNamesAndSortedIgnoringCase)
{
    PresetManager manager (testRoot(), "abc");
    const auto& user = manager.getUserFolder();

    // Only regular files directly in the folder whose name ends in the extension are listed.
    // "notes.txt", the bare "abc", the directory "Folder.abc" and anything in "Nested" are
    // skipped.
    touch (user, "cherry.abc");
    touch (user, "Banana.abc");
    touch (user, "apple.abc");
    touch (user, "Deep.Fall.abc");
    touch (user, "notes.txt");
    touch (user, "abc");
    ASSERT_TRUE (user.getChildFile ("Folder.abc").createDirectory());
    touch (user.getChildFile ("Nested"), "Inner.abc");

    // Only the final extension is cut, so "Deep.Fall.abc" lists as "Deep.Fall". The order ignores
    // case: apple, Banana, cherry.
    EXPECT_EQ (toVector (manager.getPresetNames (PresetFolder::User)),
               (std::vector<std::string> { "apple", "Banana", "cherry", "Deep.Fall" }));
    EXPECT_TRUE (manager.getPresetNames (PresetFolder::Default).isEmpty());
}

TEST_F (PresetManagerTest, NamesThatCollideAfterCuttingAreAllListed)
{
    // The file system tells these two apart, the listing does not.
    PresetManager manager (testRoot(), "abc");
    touch (manager.getUserFolder(), "Bass.abc");
    // "Bass.ABC" is listed too, so the extension match ignores case, and cutting it yields the
    // same name as the other file.
    touch (manager.getUserFolder(), "Bass.ABC");

    EXPECT_EQ (toVector (manager.getPresetNames (PresetFolder::User)),
               (std::vector<std::string> { "Bass", "Bass" }));
}

TEST_F (PresetManagerTest, MissingFoldersGiveEmptyLists)
{
    PresetManager manager (testRoot(), "abc");
    // The folders are removed after construction: listing gives empty lists rather than an error,
    // and a unique name comes back unchanged.
    testRoot().deleteRecursively();

    EXPECT_TRUE (manager.getPresetNames (PresetFolder::User).isEmpty());
    EXPECT_TRUE (manager.getAllPresetNames().isEmpty());
    EXPECT_EQ (manager.makeUniqueUserPresetName ("Bass"), "Bass");
}

TEST_F (PresetManagerTest, DefaultPresetIsListedFirstOnlyWhenItsFileExists)
{
    struct Case
    {
        std::vector<juce::String> files;
        std::vector<std::string> expected;
    };

    // "Default Preset" moves to the front only when its file exists; the other names keep their
    // sorted order.
    const std::vector<Case> cases {
        { { "Classic Vinyl Stallout", "Default Preset", "LA Stopover" },
          { "Default Preset", "Classic Vinyl Stallout", "LA Stopover" } },
        { { "Classic Vinyl Stallout", "LA Stopover" }, { "Classic Vinyl Stallout", "LA Stopover" } },
        { { "Alpha", "Default Preset" }, { "Default Preset", "Alpha" } },
        // The match is case-sensitive: a differently cased name stays in place.
        { { "Alpha", "default preset", "Zulu" }, { "Alpha", "default preset", "Zulu" } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        testRoot().deleteRecursively();
        PresetManager manager (testRoot(), "abc");

        for (const auto& name : c.files)
            touch (manager.getDefaultFolder(), name + ".abc");

        EXPECT_EQ (toVector (manager.getDefaultPresetNames()), c.expected);
    }
}

// The default list, with "Default Preset" first, comes before the sorted user list. A name present
// in both folders appears twice.
TEST_F (PresetManagerTest, AllNamesAreTheDefaultNamesThenTheUserNames)
{
    PresetManager manager (testRoot(), "abc");
    touch (manager.getDefaultFolder(), "LA Stopover.abc");
    touch (manager.getDefaultFolder(), "Default Preset.abc");
    touch (manager.getUserFolder(), "zebra.abc");
    touch (manager.getUserFolder(), "LA Stopover.abc");
    touch (manager.getUserFolder(), "Bass.abc");

    EXPECT_EQ (toVector (manager.getAllPresetNames()),
               (std::vector<std::string> { "Default Preset", "LA Stopover", "Bass", "LA Stopover", "zebra" }));
}

TEST_F (PresetManagerTest, UniqueNamesCountUpFromTwoPastEveryListedNameIgnoringCase)
{
    struct Case
    {
        std::vector<juce::String> userFiles;
        std::vector<juce::String> defaultFiles;
        juce::String input;
        juce::String expected;
    };

    // Counting starts at 2 and takes the first number not yet used, ignoring case: with "Bass" and
    // "Bass 3" present it gives "Bass 2", not "Bass 4". A name that sanitises to empty gives "".
    const std::vector<Case> cases {
        { {}, {}, "Bass", "Bass" },
        { { "Bass", "Bass 2" }, {}, "Bass", "Bass 3" },
        { { "Bass", "Bass 3" }, {}, "Bass", "Bass 2" },
        { { "bass" }, {}, "Bass", "Bass 2" },                // case is ignored
        { { "BASS 2", "bass" }, {}, "Bass", "Bass 3" },
        { {}, { "Bass" }, "Bass", "Bass 2" },               // the default folder counts too
        { { "Bass 2" }, { "Bass" }, "Bass", "Bass 3" },
        { { "Bass" }, {}, "  Ba:ss  ", "Bass 2" },          // sanitised before the search
        { { "Bass" }, {}, "   ", "" },
        { { "Bass" }, {}, "", "" },
    };

    for (const auto& c : cases)
    {
        testRoot().deleteRecursively();
        PresetManager manager (testRoot(), "abc");

        for (const auto& name : c.userFiles)
            touch (manager.getUserFolder(), name + ".abc");
        for (const auto& name : c.defaultFiles)
            touch (manager.getDefaultFolder(), name + ".abc");

        EXPECT_EQ (manager.makeUniqueUserPresetName (c.input), c.expected) << "input: [" << c.input << "]";
    }
}

TEST_F (PresetManagerTest, PresetExistsLooksForFilesInEitherFolder)
{
    PresetManager manager (testRoot(), "abc");
    touch (manager.getUserFolder(), "Mine.abc");
    touch (manager.getDefaultFolder(), "Factory.abc");
    // Directories with a preset's file name must not count as presets in either folder.
    ASSERT_TRUE (manager.getUserFolder().getChildFile ("Hollow.abc").createDirectory());
    ASSERT_TRUE (manager.getDefaultFolder().getChildFile ("Hollow.abc").createDirectory());

    EXPECT_TRUE (manager.presetExists ("Mine"));
    EXPECT_TRUE (manager.presetExists ("Factory"));
    // The name is sanitised before the lookup: " Fac*tory " becomes "Factory".
    EXPECT_TRUE (manager.presetExists (" Fac*tory "));
    EXPECT_FALSE (manager.presetExists ("Hollow"));
    EXPECT_FALSE (manager.presetExists ("Missing"));
    // "mine" is not found, because the lookup uses the exact file name on a case-sensitive file
    // system.
    EXPECT_FALSE (manager.presetExists ("mine"));
}

TEST_F (PresetManagerTest, SavedFileHasTheHeaderCrlfLinesAndRoundTrips)
{
    PresetManager manager (testRoot(), presetFileExtension());
    // The long name gives the writer attribute lines to wrap, so the CRLF check below also covers
    // wrapped lines.
    const juce::String longName ("A fairly long preset name that makes the writer wrap its attribute lines");
    const auto state = makeState (longName);

    ASSERT_TRUE (manager.savePreset ("Round Trip", state, PresetFolder::User).wasOk());

    const auto file = manager.getUserFolder().getChildFile ("Round Trip.mspreset");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGINSTATE version=\"1\">\r\n"))
        << text;
    EXPECT_TRUE (text.endsWith ("</PLUGINSTATE>\r\n"));
    EXPECT_FALSE (text.contains ("DOCTYPE"));

    int lineEnds = 0;
    // Every line feed in the file must follow a carriage return; a single bare "\n" fails at its
    // offset.
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            ++lineEnds;
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    // More than 8 line ends shows the file really spans many lines, so the loop above checked more
    // than the header.
    EXPECT_GT (lineEnds, 8);

    juce::ValueTree loaded;
    ASSERT_TRUE (manager.loadPreset ("Round Trip", loaded).wasOk());
    EXPECT_TRUE (loaded.isEquivalentTo (state));

    Model::Curve curve {};
    EXPECT_TRUE (curveFromTree (loaded.getChildWithName (StateIds::internalState).getChildWithName (StateIds::curveTree), curve));
    EXPECT_EQ (curve.control1X, 12.5f);
    EXPECT_EQ (presetNameIn (loaded), longName);
}

TEST_F (PresetManagerTest, SavingReplacesTheWholeFileAndNamesItBySanitisedName)
{
    PresetManager manager (testRoot(), "abc");

    ASSERT_TRUE (manager.savePreset ("Keep", makeState ("A very very very very very very long name"), PresetFolder::Default).wasOk());
    // " Ke:ep " sanitises to "Keep" and overwrites the first file.
    ASSERT_TRUE (manager.savePreset (" Ke:ep ", makeState ("Short"), PresetFolder::Default).wasOk());

    const auto file = manager.getDefaultFolder().getChildFile ("Keep.abc");
    // An exact match shows the shorter second save left no tail of the longer first file behind.
    EXPECT_EQ (file.loadFileAsString(), makeState ("Short").createXml()->toString());
    EXPECT_EQ (toVector (manager.getPresetNames (PresetFolder::Default)), (std::vector<std::string> { "Keep" }));
    EXPECT_TRUE (manager.getPresetNames (PresetFolder::User).isEmpty());
}

TEST_F (PresetManagerTest, QuestionMarksNameWritesAFileNamedByTheExtensionAlone)
{
    PresetManager manager (testRoot(), presetFileExtension());
    const auto state = makeState ("Odd");

    ASSERT_TRUE (manager.savePreset ("???", state, PresetFolder::User).wasOk());
    EXPECT_TRUE (manager.getUserFolder().getChildFile (".mspreset").existsAsFile());
    // A file whose whole name is the extension is listed as it stands, not cut down to an empty
    // name.
    EXPECT_EQ (toVector (manager.getPresetNames (PresetFolder::User)), (std::vector<std::string> { ".mspreset" }));

    juce::ValueTree loaded;
    ASSERT_TRUE (manager.loadPreset ("???", loaded).wasOk());
    EXPECT_EQ (presetNameIn (loaded), "Odd");
}

TEST_F (PresetManagerTest, SaveFailuresReportTheirCauseAndWriteNothing)
{
    PresetManager manager (testRoot(), "abc");

    auto result = manager.savePreset ("", makeState ("x"), PresetFolder::User);
    EXPECT_EQ (result.getErrorMessage(), "Preset name is empty");

    result = manager.savePreset ("Ghost", juce::ValueTree(), PresetFolder::User);
    EXPECT_EQ (result.getErrorMessage(), "Could not convert ValueTree to XML");

    // A non-empty folder where the file should go cannot be replaced.
    const auto blocked = manager.getUserFolder().getChildFile ("Blocked.abc");
    // A non-empty directory now sits at the path the save would write to.
    touch (blocked, "inside");
    juce::String reason;
    result = manager.savePreset ("Blocked", makeState ("x"), PresetFolder::User, &reason);
    EXPECT_EQ (result.getErrorMessage(), "Failed to write preset file: " + blocked.getFullPathName());
    // The optional reason out-parameter receives the operating system's own error text.
    EXPECT_EQ (reason, "Directory not empty") << "the file system's own words";
    EXPECT_TRUE (blocked.isDirectory());

    EXPECT_TRUE (manager.getPresetNames (PresetFolder::User).isEmpty());
    // The single entry is the blocking directory, so the failed save left no other file, temporary
    // or final, in the folder.
    EXPECT_EQ (manager.getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A save writes a temporary file beside the preset before it replaces the
// preset with it. Should the host die in between, the temporary file stays:
// whether whole or cut short, it is never listed, and the preset it was for
// still loads.
TEST_F (PresetManagerTest, ATemporaryFileLeftByAnUnfinishedSaveIsNeverListed)
{
    PresetManager manager (testRoot(), presetFileExtension());
    const auto folder = manager.getUserFolder();

    // The names of the files the save creates, as the kernel reports them.
    const int watcher = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    // The watch records only creations, so the events name each file the save created in the user
    // folder.
    ASSERT_GE (watcher, 0);
    ASSERT_GE (::inotify_add_watch (watcher, folder.getFullPathName().toRawUTF8(), IN_CREATE), 0);

    const auto state = makeState ("Keep");
    ASSERT_TRUE (manager.savePreset ("Keep", state, PresetFolder::User).wasOk());

    juce::StringArray created;
    // alignas lets the cast below read a correctly aligned inotify_event from the buffer.
    alignas (inotify_event) char events[4096];

    // The descriptor is non-blocking: once the queued events are drained, read returns -1 and the
    // loop ends.
    for (ssize_t got; (got = ::read (watcher, events, sizeof (events))) > 0;)
        for (auto* p = events; p < events + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);

            if (event->len > 0)
                created.add (juce::String::fromUTF8 (event->name));

            // Events vary in length: each is a fixed header followed by len bytes of name.
            p += sizeof (inotify_event) + event->len;
        }

    ::close (watcher);
    // Whatever names remain after the preset's own name are the temporary files.
    created.removeString ("Keep.mspreset");
    ASSERT_FALSE (created.isEmpty()) << "the save wrote no temporary file";

    const auto text = state.createXml()->toString();

    // Each leftover is tried in turn: the whole XML and its first half, as a save cut short would
    // leave.
    for (const auto& leftover : { text, text.substring (0, text.length() / 2) })
    {
        for (const auto& name : created)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText (leftover));

        // Only "Keep" may be listed, whichever leftover the temporary files hold.
        EXPECT_EQ (toVector (manager.getAllPresetNames()), (std::vector<std::string> { "Keep" }))
            << created.joinIntoString (", ");

        juce::ValueTree loaded;
        ASSERT_TRUE (manager.loadPreset ("Keep", loaded).wasOk());
        EXPECT_TRUE (loaded.isEquivalentTo (state));
    }
}

// A preset file is read only when it is a regular file no larger than any
// preset the plug-in writes; anything else fails to load without being read
// (a named pipe would wait for a writer for ever).
TEST_F (PresetManagerTest, OnlyRegularFilesOfAPresetsSizeAreRead)
{
    PresetManager manager (testRoot(), presetFileExtension());
    const auto folder = manager.getUserFolder();
    // Pads the single-line XML with trailing blanks to exactly the given number of bytes; trailing
    // white space after the root element still parses.
    const auto atLimit = [] (int bytes)
    {
        // A whole preset padded with white space to exactly that many bytes.
        const auto text = makeState ("Padded").createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
        // Bytes are counted, not characters, because the size limit applies to the file's length.
        return text + juce::String::repeatedString (" ", bytes - text.getNumBytesAsUTF8());
    };

    // 1024 * 1024 bytes is the largest file that still loads; one byte more is refused.
    ASSERT_TRUE (folder.getChildFile ("Largest.mspreset").replaceWithText (atLimit (1024 * 1024)));
    ASSERT_TRUE (folder.getChildFile ("Too Large.mspreset").replaceWithText (atLimit (1024 * 1024 + 1)));
    // A named pipe with the preset's file name; reading it would block until a writer appeared.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.mspreset").getFullPathName().toRawUTF8(), 0600), 0);

    juce::ValueTree loaded;
    ASSERT_TRUE (manager.loadPreset ("Largest", loaded).wasOk());
    EXPECT_EQ (presetNameIn (loaded), "Padded");

    for (const auto* name : { "Too Large", "Pipe" })
    {
        auto untouched = makeSentinel();
        // Both refusals must leave the sentinel unchanged.
        EXPECT_TRUE (manager.loadPreset (name, untouched).failed()) << name;
        EXPECT_TRUE (untouched.isEquivalentTo (makeSentinel())) << name;
    }
}

TEST_F (PresetManagerTest, MissingTargetFolderIsCreatedAgainOnSave)
{
    PresetManager manager (testRoot(), "abc");
    testRoot().deleteRecursively();

    // The save recreates only the folder it writes into; the user folder stays absent.
    ASSERT_TRUE (manager.savePreset ("Back", makeState ("Back"), PresetFolder::Default).wasOk());
    EXPECT_TRUE (manager.getDefaultFolder().getChildFile ("Back.abc").existsAsFile());
    EXPECT_FALSE (manager.getUserFolder().exists());
}

TEST_F (PresetManagerTest, UncreatableTargetFolderFailsWithItsPath)
{
    // A plain file where the root folder should be: no folder can be made
    // below it, whatever the user's rights.
    ASSERT_TRUE (testRoot().getParentDirectory().createDirectory());
    ASSERT_TRUE (testRoot().replaceWithText ("not a folder"));
    PresetManager manager (testRoot(), "abc");
    EXPECT_TRUE (testRoot().existsAsFile());

    for (const auto folder : { PresetFolder::User, PresetFolder::Default })
    {
        const auto& target = folder == PresetFolder::User ? manager.getUserFolder() : manager.getDefaultFolder();
        // Both saves fail, and each message names the folder it could not create.
        const auto result = manager.savePreset ("Nowhere", makeState ("x"), folder);
        EXPECT_EQ (result.getErrorMessage(), "Cannot create preset folder: " + target.getFullPathName());
    }

    // The file standing in for the root is neither removed nor overwritten by the failed saves.
    EXPECT_EQ (testRoot().loadFileAsString(), "not a folder");
    EXPECT_TRUE (manager.getAllPresetNames().isEmpty());
    EXPECT_FALSE (manager.presetExists ("Nowhere"));
}

TEST_F (PresetManagerTest, UserPresetHidesTheDefaultPresetOfTheSameName)
{
    PresetManager manager (testRoot(), "abc");
    ASSERT_TRUE (manager.savePreset ("LA Stopover", makeState ("factory"), PresetFolder::Default).wasOk());

    juce::ValueTree loaded;
    ASSERT_TRUE (manager.loadPreset ("LA Stopover", loaded).wasOk());
    EXPECT_EQ (presetNameIn (loaded), "factory");

    // Saving never takes a factory preset's name, but a user preset placed
    // there by hand may carry one; it then wins on load.
    EXPECT_EQ (manager.makeUniqueUserPresetName ("LA Stopover"), "LA Stopover 2");
    ASSERT_TRUE (manager.savePreset ("LA Stopover", makeState ("mine"), PresetFolder::User).wasOk());
    // Both files are listed under the same name: one from the default folder, then one from the
    // user folder.
    EXPECT_EQ (toVector (manager.getAllPresetNames()), (std::vector<std::string> { "LA Stopover", "LA Stopover" }));

    ASSERT_TRUE (manager.loadPreset ("LA Stopover", loaded).wasOk());
    EXPECT_EQ (presetNameIn (loaded), "mine");

    // A folder in the user's place does not hide the default file.
    ASSERT_TRUE (manager.getUserFolder().getChildFile ("LA Stopover.abc").deleteFile());
    // A directory in the user folder does not count as a preset, so the load falls back to the
    // default folder's file.
    ASSERT_TRUE (manager.getUserFolder().getChildFile ("LA Stopover.abc").createDirectory());
    ASSERT_TRUE (manager.loadPreset ("LA Stopover", loaded).wasOk());
    EXPECT_EQ (presetNameIn (loaded), "factory");
}

// Each name of the list loads the very file it was cut from, also when
// sanitising the name would give another file name.
TEST_F (PresetManagerTest, EveryListedNameLoadsTheFileItWasListedFrom)
{
    PresetManager manager (testRoot(), "abc");
    const auto put = [] (const juce::File& folder, const juce::String& fileName)
    {
        // The path is built by joining strings, so file names with ":", "?" or a leading "~" are
        // written exactly as given. Each file stores "folder/file" as its preset name, so the name
        // read back identifies the file that was loaded.
        ASSERT_TRUE (juce::File (folder.getFullPathName() + "/" + fileName)
                         .replaceWithText (makeState (folder.getFileName() + "/" + fileName).createXml()->toString()));
    };

    put (manager.getUserFolder(), "Deep: Fall.abc");
    put (manager.getUserFolder(), "Deep Fall.abc");
    put (manager.getUserFolder(), "~tape.abc");
    put (manager.getUserFolder(), " Spaced .abc");
    put (manager.getUserFolder(), ".abc");
    put (manager.getDefaultFolder(), "Why?.abc");
    put (manager.getDefaultFolder(), "Why.abc");

    const auto names = manager.getAllPresetNames();
    // 7 = five files in the user folder plus two in the default folder.
    ASSERT_EQ (names.size(), 7);

    for (const auto folder : { PresetFolder::Default, PresetFolder::User })
    {
        const auto& path = folder == PresetFolder::User ? manager.getUserFolder() : manager.getDefaultFolder();

        for (const auto& name : manager.getPresetNames (folder))
        {
            SCOPED_TRACE ("[" + name + "]");
            juce::ValueTree loaded;
            ASSERT_TRUE (manager.loadPreset (name, loaded).wasOk());
            // ".abc" is listed uncut, so its file name is the listed name itself.
            const auto fileName = name == ".abc" ? name : name + ".abc";
            EXPECT_EQ (presetNameIn (loaded), path.getFileName() + "/" + fileName);
        }
    }
}

TEST_F (PresetManagerTest, MissingPresetFailsWithTheDefaultFolderPath)
{
    PresetManager manager (testRoot(), "abc");
    auto state = makeSentinel();
    const auto before = state;

    const auto result = manager.loadPreset ("Nothing", state);
    // With no file in either folder, the message names the default folder's path.
    EXPECT_EQ (result.getErrorMessage(),
               "Preset file does not exist: " + manager.getDefaultFolder().getChildFile ("Nothing.abc").getFullPathName());
    EXPECT_EQ (state, before);
    EXPECT_TRUE (state.isEquivalentTo (makeSentinel()));
}

TEST_F (PresetManagerTest, UnparsableFileFailsAndLeavesTheStateUntouched)
{
    // Empty text, a header alone, an unclosed root, a broken attribute and text before the root
    // all fail with the same parse message.
    const std::vector<juce::String> contents {
        "hello",
        "",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
        "<PLUGINSTATE version=\"1\">\r\n  <ParameterState version=\"1\"/>\r\n",
        "<PLUGINSTATE version=\"1>",
        "<PLUGINSTATE version/>",
        "text before <PLUGINSTATE/>",
    };

    PresetManager manager (testRoot(), "abc");
    const auto file = manager.getUserFolder().getChildFile ("Broken.abc");

    for (const auto& content : contents)
    {
        ASSERT_TRUE (file.replaceWithText (content));
        auto state = makeSentinel();
        const auto before = state;

        const auto result = manager.loadPreset ("Broken", state);
        EXPECT_EQ (result.getErrorMessage(), "XML parse error in: " + file.getFullPathName()) << content;
        EXPECT_EQ (state, before);
        EXPECT_TRUE (state.isEquivalentTo (makeSentinel()));
    }
}

// The root's type is not checked: any well-formed XML replaces the sentinel with a tree of that
// type, keeping its properties and children.
TEST_F (PresetManagerTest, AnyWellFormedElementLoadsAsATreeOfItsType)
{
    PresetManager manager (testRoot(), "abc");
    ASSERT_TRUE (manager.getDefaultFolder().getChildFile ("Foreign.abc")
                     .replaceWithText ("<?xml version=\"1.0\"?>\n<Recipe serves=\"4\"><Step n=\"1\"/><Step n=\"2\"/></Recipe>\n"));

    auto state = makeSentinel();
    ASSERT_TRUE (manager.loadPreset ("Foreign", state).wasOk());
    EXPECT_EQ (state.getType().toString(), "Recipe");
    EXPECT_EQ (state.getProperty ("serves").toString(), "4");
    ASSERT_EQ (state.getNumChildren(), 2);
    EXPECT_EQ (state.getChild (1).getType().toString(), "Step");
    EXPECT_EQ (state.getChild (1).getProperty ("n").toString(), "2");
}
