// The settings store as a text file (POSIX).
// Implements: CreateFileSettingsStore: one readable file per application key,
// "settings.reg" in $XDG_CONFIG_HOME/<key parts as folders>/, with sub-keys as
// sections (format in SettingsText.h). Every operation reads the file afresh,
// so two programs (or two application objects) see each other's writes; every
// change rewrites it atomically: temporary file, fsync, rename, fsync of the
// folder.
// Leaves out: locking between processes (the last writer wins, as whole files).
// Limits: files above kMaxSettingsFileBytes are treated as damaged. A damaged
// line loses that value only (said on stderr once); a file too large is moved
// aside to "settings.reg.bad" and the settings start empty; a file that exists
// but cannot be read makes every operation fail rather than be overwritten.
// The last file that read clean is kept as "settings.reg.bak" when a save
// replaces it. A save killed half-way leaves the old file whole and a
// temporary file, which the next store opened on the folder removes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "framework/platform/SettingsStore.h"
#include "framework/platform/SettingsText.h"

namespace Vell {

namespace {

bool SplitKey(const std::string& key, std::vector<std::string>& parts) {
    parts.clear();
    std::string part;
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            if (!part.empty()) {
                if (part == "." || part == "..") return false;
                parts.push_back(part);
            }
            part.clear();
            continue;
        }
        unsigned char c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == '/') return false;
        part += key[i];
    }
    return true;
}

bool MakeFolders(const std::string& path) {
    std::string sofar;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            sofar = path.substr(0, i);
            if (mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary files are named "settings.reg.tmp" + the writer's process id.
constexpr const char* kTempPrefix = "settings.reg.tmp";

// Removes the temporary files of saves whose process is gone (killed half-way).
void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const size_t prefix = std::strlen(kTempPrefix);
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix, kTempPrefix) != 0) continue;
        std::string digits = name.substr(prefix);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        if (pid <= 0 || pid == getpid()) continue;
        // A save of a process still running (or of another user's) is left alone.
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

// text written whole to path or not at all (temporary file, fsync, rename).
bool ReplaceFile(const std::string& path, const std::string& temp, const std::string& text,
                 std::string& error) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

class FileSettingsStore final : public SettingsStore {
  public:
    FileSettingsStore(std::string folderIn, std::string titleIn)
        : folder(std::move(folderIn)), file(folder + "/settings.reg"), title(std::move(titleIn)) {
        RemoveStaleTempFiles(folder);
    }

    std::string GetLocation() const override { return file; }
    std::string GetLastError() const override { return lastError; }

    bool WriteValue(const std::string& subKey, const std::string& name, uint32_t type,
                    const uint8_t* bytes, size_t length) override {
        std::lock_guard<std::mutex> guard(lock);
        std::string sub;
        if (!NormalizeSettingsSubKey(subKey, sub)) return false;
        SettingsKeyMap keys;
        if (!Load(keys)) return false;
        SettingsValue& v = keys[sub][name];
        v.type = type;
        v.bytes.assign(bytes, bytes + length);
        return Save(keys);
    }

    bool ReadValue(const std::string& subKey, const std::string& name, uint32_t& type,
                   std::vector<uint8_t>& bytes) override {
        std::lock_guard<std::mutex> guard(lock);
        std::string sub;
        SettingsKeyMap keys;
        if (!NormalizeSettingsSubKey(subKey, sub) || !Load(keys)) return false;
        auto k = keys.find(sub);
        if (k == keys.end()) return false;
        auto v = k->second.find(name);
        if (v == k->second.end()) return false;
        type = v->second.type;
        bytes = v->second.bytes;
        return true;
    }

    bool EraseValue(const std::string& subKey, const std::string& name) override {
        std::lock_guard<std::mutex> guard(lock);
        std::string sub;
        SettingsKeyMap keys;
        if (!NormalizeSettingsSubKey(subKey, sub) || !Load(keys)) return false;
        auto k = keys.find(sub);
        if (k == keys.end() || k->second.erase(name) == 0) return false;
        return Save(keys);
    }

  private:
    // False only when a file exists that must not be replaced (unreadable).
    bool Load(SettingsKeyMap& keys) {
        keys.clear();
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return true;
            Complain("cannot be read (" + std::string(std::strerror(errno)) + ")");
            return false;
        }
        std::string text;
        char chunk[4096];
        bool readError = false;
        while (text.size() <= kMaxSettingsFileBytes) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = true;
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        close(fd);
        if (readError) {
            Complain("cannot be read (" + std::string(std::strerror(errno)) + ")");
            return false;
        }
        std::string why;
        std::vector<std::string> skipped;
        if (ParseSettingsText(text, keys, &why, &skipped)) {
            for (const std::string& line : skipped)
                Complain(line + " (that value is lost; the last good file is kept as " + file +
                         ".bak)");
            cleanText = skipped.empty() ? text : std::string();
            return true;
        }
        std::string aside = file + ".bad";
        if (rename(file.c_str(), aside.c_str()) != 0) {
            Complain("is damaged (" + why + ") and could not be moved aside");
            return false;
        }
        std::fprintf(
            stderr,
            "Settings file %s is damaged (%s); it was kept as %s and the settings start empty.\n",
            file.c_str(), why.c_str(), aside.c_str());
        cleanText.clear();
        return true;
    }

    bool Save(const SettingsKeyMap& keys) {
        if (!MakeFolders(folder)) {
            lastError = errno == EEXIST || errno == 0 || errno == ENOTDIR
                            ? folder + " is not a folder"
                            : std::strerror(errno);
            return false;
        }
        // The file being replaced read clean: it becomes the backup (once per content).
        if (!cleanText.empty() && cleanText != backupText) {
            std::string error;
            if (ReplaceFile(file + ".bak", folder + "/" + kTempPrefix + std::to_string(getpid()),
                            cleanText, error))
                backupText = cleanText;
        }
        std::string text = FormatSettingsText(keys, title);
        std::string error;
        if (!ReplaceFile(file, folder + "/" + kTempPrefix + std::to_string(getpid()), text,
                         error)) {
            lastError = error;
            return false;
        }
        cleanText = text;
        lastError.clear();
        int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }

    void Complain(const std::string& what) {
        // Once per kind of trouble: every read would otherwise repeat it.
        if (!complaints.insert(what).second) return;
        std::fprintf(stderr, "Settings file %s %s.\n", file.c_str(), what.c_str());
    }

    std::mutex lock;
    std::string folder, file, title, lastError;
    std::set<std::string> complaints;
    std::string cleanText;  // the file as last read, when it read clean
    std::string backupText; // what settings.reg.bak holds, as written by this store
};

} // namespace

std::string KeyFolder(const std::string& key, const std::string& rootFolder,
                      const char* xdgVariable, const char* homeRelative) {
    std::vector<std::string> parts;
    if (!SplitKey(key, parts) || parts.empty()) return {};
    std::string root = rootFolder;
    if (root.empty()) {
        const char* xdg = std::getenv(xdgVariable);
        const char* home = std::getenv("HOME");
        if (xdg && xdg[0] == '/')
            root = xdg;
        else if (home && home[0] == '/')
            root = std::string(home) + "/" + homeRelative;
        else
            return {};
    }
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (const std::string& p : parts)
        folder += "/" + p;
    return folder;
}

std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& key,
                                                       const std::string& rootFolder) {
    std::string folder = KeyFolder(key, rootFolder, "XDG_CONFIG_HOME", ".config");
    if (folder.empty()) return nullptr;
    return std::make_unique<FileSettingsStore>(folder, key);
}

} // namespace Vell
