/*
 * Implements the platform interface twice, picked at compile time: Win32 calls on Windows, POSIX
 * and Linux calls elsewhere. The functions are independent of one another, apart from the list of
 * spawned file-browser children, which each showFolderInFileBrowser call records and the next one
 * reaps. On Linux the documents folder comes from XDG_CONFIG_HOME (or ~/.config) and then
 * user-dirs.dirs, falling back to ~/Documents. Both versions of readRegularFile check the size
 * before reading and refuse a file that grows past what was measured.
 */
#include "Platform.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
 #include <intrin.h>
#else
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/sysinfo.h>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <string>
 #if defined(__x86_64__) || defined(__i386__)
  #include <cpuid.h>
 #endif
#endif

#include <cerrno>
#include <cstring>

namespace platform
{
#if JUCE_WINDOWS

bool fileExists (const juce::String& fullPath)
{
    if (fullPath.isEmpty())
        return false;

    return GetFileAttributesW (fullPath.toWideCharPointer()) != INVALID_FILE_ATTRIBUTES;
}

juce::File getCommonDocumentsFolder()
{
    WCHAR path[MAX_PATH + 256] {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_COMMON_DOCUMENTS, FALSE))
        return juce::File (juce::String (path));

    // Used when the shell call fails: the user's own documents folder instead of the shared one.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::String settingsFolderName (const juce::String& folderName)
{
    // Windows uses the name unchanged.
    return folderName;
}

std::uint64_t totalPhysicalMemoryBytes()
{
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof (status);
    // A failed query gives 0, which callers treat as unknown.
    return GlobalMemoryStatusEx (&status) ? (std::uint64_t) status.ullTotalPhys : 0;
}

bool showFolderInFileBrowser (const juce::File& folder)
{
    // revealToUser reports no outcome, so this always claims success.
    folder.revealToUser();
    return true;
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();

    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    // Sharing read and write lets the file be opened while another process still has it open for
    // writing.
    const HANDLE handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    bool ok = false;
    LARGE_INTEGER size {};

    // FILE_TYPE_DISK turns away pipes and character devices, and the size is checked against
    // maxBytes before any memory is reserved.
    if (GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &size) && size.QuadPart >= 0
        && (unsigned long long) size.QuadPart <= maxBytes)
    {
        content.setSize ((size_t) size.QuadPart);
        DWORD read = 0;
        char extra = 0;
        DWORD beyond = 0;

        // An empty file skips the main read. The trailing one-byte read must return nothing: if
        // the file held 10 bytes when measured but 11 now, beyond is 1 and the read fails.
        ok = (size.QuadPart == 0 || (ReadFile (handle, content.getData(), (DWORD) size.QuadPart, &read, nullptr)
                                     && read == (DWORD) size.QuadPart))
          && ReadFile (handle, &extra, 1, &beyond, nullptr) && beyond == 0;
    }

    CloseHandle (handle);

    if (! ok)
        content.reset();

    return ok;
}

juce::String cpuVendor()
{
    int regs[4] {};
    // Leaf 0 returns the vendor bytes in EBX, EDX, ECX order. The 13-byte zeroed buffer keeps the
    // copy terminated.
    __cpuid (regs, 0);
    char vendor[13] {};
    std::memcpy (vendor + 0, &regs[1], 4);
    std::memcpy (vendor + 4, &regs[3], 4);
    std::memcpy (vendor + 8, &regs[2], 4);
    return juce::String (vendor, 12);
}

#else

bool fileExists (const juce::String& fullPath)
{
    if (fullPath.isEmpty())
        return false;

    struct stat info {};
    return ::stat (fullPath.toRawUTF8(), &info) == 0;
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();

    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    // Not blocking: opening a named pipe for reading would otherwise wait
    // for a writer that may never come.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info {};

    // fstat on the open descriptor inspects the same file that will be read, not whatever the path
    // names later.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
        && (unsigned long long) info.st_size <= maxBytes)
    {
        // Room for one byte more than the file holds, to see a file that
        // grew meanwhile; never more than one byte past the limit.
        const size_t limit = maxBytes + 1;
        // For maxBytes 100 and a 10-byte file, the buffer starts at 11 bytes. The file's 10 bytes
        // are read, then a read of 0 ends it. If the file has grown, the 11th byte fills the
        // buffer, which then doubles to min(101, 22).
        content.setSize ((size_t) info.st_size + 1);
        size_t total = 0;

        for (;;)
        {
            if (total == content.getSize())
                content.setSize (juce::jmin (limit, total * 2));

            const auto got = ::read (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total);

            // An interrupted read is retried, not counted as a failure.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                break;

            // Reaching end of file is the only way to succeed.
            if (got == 0)
            {
                ok = true;
                break;
            }

            total += (size_t) got;

            // More than maxBytes bytes means the file grew past the limit while it was read.
            if (total > maxBytes)
                break;
        }

        // Trims to the bytes actually read; on failure the block is cleared afterwards.
        content.setSize (total);
    }

    ::close (fd);

    if (! ok)
        content.reset();

    return ok;
}

namespace
{
juce::File homeFolder()
{
    return juce::File ("~");
}

// An XDG base folder from the environment, when it is set to an absolute path.
juce::File xdgFolderFromEnvironment (const char* variable)
{
    const char* value = std::getenv (variable);

    // An unset, empty or relative value is ignored, so callers fall back to home-based defaults.
    if (value != nullptr && value[0] == '/')
        return juce::File (juce::String::fromUTF8 (value));

    return {};
}

// Reads XDG_DOCUMENTS_DIR from the user's user-dirs.dirs, which holds lines
// such as XDG_DOCUMENTS_DIR="$HOME/Documents".
juce::File documentsFolderFromUserDirs()
{
    auto configHome = xdgFolderFromEnvironment ("XDG_CONFIG_HOME");

    if (configHome == juce::File())
        configHome = homeFolder().getChildFile (".config");

    const auto userDirs = configHome.getChildFile ("user-dirs.dirs");

    if (! userDirs.existsAsFile())
        return {};

    juce::StringArray lines;
    userDirs.readLines (lines);

    for (auto line : lines)
    {
        line = line.trim();

        if (! line.startsWith ("XDG_DOCUMENTS_DIR="))
            continue;

        // The line XDG_DOCUMENTS_DIR="$HOME/Documents" becomes the home folder's full path
        // followed by "/Documents".
        auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

        if (value.startsWith ("$HOME"))
            value = homeFolder().getFullPathName() + value.substring (5);

        // Values that are still not absolute are skipped, and a later line may still match.
        if (value.startsWithChar ('/'))
        {
            const juce::File folder (value);

            // A documents entry that points at the home folder itself means
            // "no documents folder".
            if (folder != homeFolder())
                return folder;
        }
    }

    return {};
}
} // namespace

juce::File getCommonDocumentsFolder()
{
    const auto fromUserDirs = documentsFolderFromUserDirs();

    if (fromUserDirs != juce::File())
        return fromUserDirs;

    return homeFolder().getChildFile ("Documents");
}

juce::String settingsFolderName (const juce::String& folderName)
{
    const auto configHome = xdgFolderFromEnvironment ("XDG_CONFIG_HOME");

    if (configHome != juce::File())
        return configHome.getChildFile (folderName).getFullPathName();

    // Without an absolute XDG_CONFIG_HOME, a relative name is returned rather than a full path.
    return ".config/" + folderName;
}

std::uint64_t totalPhysicalMemoryBytes()
{
    struct sysinfo info {};

    if (::sysinfo (&info) != 0)
        return 0;

    // totalram counts units of mem_unit bytes, so the product gives bytes.
    return (std::uint64_t) info.totalram * (std::uint64_t) info.mem_unit;
}

namespace
{
// Children started by showFolderInFileBrowser that may not have ended yet.
// They are collected at the next call, so none lingers for long as a zombie.
juce::Array<pid_t>& startedBrowsers()
{
    static juce::Array<pid_t> pids;
    return pids;
}

void collectEndedBrowsers()
{
    auto& pids = startedBrowsers();

    // Walking backwards keeps remove(i) from skipping the next entry.
    for (int i = pids.size(); --i >= 0;)
    {
        int status = 0;
        const auto result = ::waitpid (pids.getUnchecked (i), &status, WNOHANG);

        // Zero means the child is still running, so it stays. A pid result (reaped) or -1 (no such
        // child) drops it.
        if (result != 0)
            pids.remove (i);
    }
}
} // namespace

bool showFolderInFileBrowser (const juce::File& folder)
{
    collectEndedBrowsers();

    // xdg-open with the path as its only argument, found on PATH and started
    // without a shell. A full path begins with '/', so it cannot be taken
    // for an option.
    const auto path = folder.getFullPathName();

    // A relative path could begin with '-', so it is refused.
    if (! path.startsWithChar ('/'))
        return false;

    std::string program ("xdg-open");
    std::string argument (path.toStdString());
    char* argv[] = { program.data(), argument.data(), nullptr };

    pid_t pid = 0;

    // posix_spawnp searches PATH and passes on the current environment. On failure no pid is
    // recorded.
    if (::posix_spawnp (&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    // Reaped by collectEndedBrowsers at a later call.
    startedBrowsers().add (pid);
    return true;
}

juce::String cpuVendor()
{
   #if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    // A zero return means CPUID leaf 0 is unavailable, so the result is empty.
    if (__get_cpuid (0, &eax, &ebx, &ecx, &edx) == 0)
        return {};

    char vendor[13] {};
    std::memcpy (vendor + 0, &ebx, 4);
    std::memcpy (vendor + 4, &edx, 4);
    std::memcpy (vendor + 8, &ecx, 4);
    return juce::String (vendor, 12);
   #else
    // Other architectures have no CPUID, so the vendor is reported as unavailable.
    return {};
   #endif
}

#endif
} // namespace platform
