#pragma once

// A SQLite VFS over the default one that keeps, for every file, the content it would have after
// a power cut: only what was written before the file's last sync. Writes and syncs go through to
// the real files, so the connections see what they wrote; the synced images are kept beside.
// As SQLite's own crash tests do, a write not followed by a sync of its file is lost at the cut,
// a truncation too. The -shm index lives in memory and is rebuilt from the log after a cut, so
// it is not kept. Deleting a file is taken as lasting at once.

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamzel::server::test {

class PowerCutVfs {
 public:
  // Each file's content as a power cut would leave it, by path; a file that was made and never
  // synced is not there.
  using Image = std::map<std::string, std::shared_ptr<const std::string>>;
  struct Counts {
    int writes = 0;
    int syncs = 0;
  };

  // Registers itself as the process's default VFS, so every connection opened without a VFS
  // name goes through it; the one it wraps is the default again when it is gone.
  PowerCutVfs() : real_(sqlite3_vfs_find(nullptr)) {
    if (!real_) throw std::runtime_error("no default sqlite VFS");
    vfs_.iVersion = real_->iVersion < 3 ? real_->iVersion : 3;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = "power-cut";
    vfs_.pAppData = this;
    vfs_.xOpen = open;
    vfs_.xDelete = remove;
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
      return real(v)->xAccess(real(v), name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
      return real(v)->xFullPathname(real(v), name, n, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return real(v)->xDlOpen(real(v), name); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { real(v)->xDlError(real(v), n, out); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* sym) {
      return real(v)->xDlSym(real(v), h, sym);
    };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { real(v)->xDlClose(real(v), h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
      return real(v)->xRandomness(real(v), n, out);
    };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return real(v)->xSleep(real(v), us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* t) { return real(v)->xCurrentTime(real(v), t); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
      return real(v)->xGetLastError(real(v), n, out);
    };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
      return real(v)->xCurrentTimeInt64(real(v), t);
    };
    vfs_.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr p) {
      return real(v)->xSetSystemCall(real(v), name, p);
    };
    vfs_.xGetSystemCall = [](sqlite3_vfs* v, const char* name) {
      return real(v)->xGetSystemCall(real(v), name);
    };
    vfs_.xNextSystemCall = [](sqlite3_vfs* v, const char* name) {
      return real(v)->xNextSystemCall(real(v), name);
    };

    io_.iVersion = 3;
    io_.xClose = [](sqlite3_file* f) {
      const int rc = inner(f)->pMethods ? inner(f)->pMethods->xClose(inner(f)) : SQLITE_OK;
      self(f).path.~basic_string();
      return rc;
    };
    io_.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
      return inner(f)->pMethods->xRead(inner(f), out, n, at);
    };
    io_.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
      auto& vfs = *self(f).owner;
      std::lock_guard lock(vfs.mu_);
      const int rc = inner(f)->pMethods->xWrite(inner(f), data, n, at);
      if (rc == SQLITE_OK) vfs.wrote(self(f).path, at, static_cast<const char*>(data), n);
      return rc;
    };
    io_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      auto& vfs = *self(f).owner;
      std::lock_guard lock(vfs.mu_);
      const int rc = inner(f)->pMethods->xTruncate(inner(f), size);
      if (rc == SQLITE_OK) vfs.files_[self(f).path].pending.push_back({size, {}, true});
      return rc;
    };
    io_.xSync = [](sqlite3_file* f, int flags) {
      auto& vfs = *self(f).owner;
      std::lock_guard lock(vfs.mu_);
      const int rc = inner(f)->pMethods->xSync(inner(f), flags);
      if (rc == SQLITE_OK) vfs.synced(self(f).path);
      return rc;
    };
    io_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return inner(f)->pMethods->xFileSize(inner(f), size);
    };
    io_.xLock = [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); };
    io_.xUnlock = [](sqlite3_file* f, int lock) {
      return inner(f)->pMethods->xUnlock(inner(f), lock);
    };
    io_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
    };
    io_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    };
    io_.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
    io_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    };
    io_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      if (inner(f)->pMethods->iVersion < 2) return SQLITE_IOERR_SHMMAP;
      return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
    };
    io_.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
      return inner(f)->pMethods->xShmLock(inner(f), at, n, flags);
    };
    io_.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
    io_.xShmUnmap = [](sqlite3_file* f, int drop) {
      return inner(f)->pMethods->xShmUnmap(inner(f), drop);
    };
    // Pages are read in place from the real file's mapping, as without the shim; SQLite
    // writes through xWrite only.
    io_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
      *out = nullptr;
      if (inner(f)->pMethods->iVersion < 3) return SQLITE_OK;
      return inner(f)->pMethods->xFetch(inner(f), at, n, out);
    };
    io_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
      if (inner(f)->pMethods->iVersion < 3) return SQLITE_OK;
      return inner(f)->pMethods->xUnfetch(inner(f), at, p);
    };

    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK)
      throw std::runtime_error("cannot register the power-cut VFS");
  }
  ~PowerCutVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  PowerCutVfs(const PowerCutVfs&) = delete;
  PowerCutVfs& operator=(const PowerCutVfs&) = delete;

  // The name of the VFS it wraps, to open what a cut left without the shim.
  const char* real_name() const { return real_->zName; }

  // Calls `f` with the files as a power cut now would leave them; no write or sync happens
  // meanwhile, so what `f` records beside the image is of the same instant.
  void with_image(const std::function<void(const Image&)>& f) {
    std::lock_guard lock(mu_);
    f(image());
  }
  // Called after every sync with the image it left, under the same exclusion.
  void after_sync(std::function<void(const std::string& path, const Image&)> f) {
    std::lock_guard lock(mu_);
    after_sync_ = std::move(f);
  }
  // Writes and syncs of the file at `path` since the shim began, through every connection.
  Counts counts(const std::string& path) {
    std::lock_guard lock(mu_);
    auto it = counts_.find(path);
    return it == counts_.end() ? Counts{} : it->second;
  }

  // Writes what `image` holds into `dir`, each file under its own name.
  static void lay_out(const Image& image, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& [path, content] : image) {
      std::ofstream out(dir / std::filesystem::path(path).filename(), std::ios::binary);
      out.write(content->data(), static_cast<std::streamsize>(content->size()));
    }
  }

 private:
  struct File {
    sqlite3_file base;
    PowerCutVfs* owner;
    std::string path;  // empty: a temporary file, not kept
  };
  struct Op {
    sqlite3_int64 at;
    std::string data;
    bool truncate;  // to `at` bytes
  };
  struct Tracked {
    std::shared_ptr<const std::string> synced;  // null: never synced since it was made
    std::vector<Op> pending;                    // since the last sync
  };

  static sqlite3_vfs* real(sqlite3_vfs* v) { return static_cast<PowerCutVfs*>(v->pAppData)->real_; }
  static File& self(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
  static sqlite3_file* inner(sqlite3_file* f) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
  }

  static int open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto& vfs = *static_cast<PowerCutVfs*>(v->pAppData);
    File& file = self(f);
    file.base.pMethods = nullptr;
    file.owner = &vfs;
    new (&file.path) std::string(name ? name : "");
    std::error_code ec;
    const bool existed = name && std::filesystem::exists(name, ec);
    inner(f)->pMethods = nullptr;
    const int rc = vfs.real_->xOpen(vfs.real_, name, inner(f), flags, out);
    if (rc != SQLITE_OK) {
      if (inner(f)->pMethods) inner(f)->pMethods->xClose(inner(f));
      file.path.~basic_string();
      return rc;
    }
    file.base.pMethods = &vfs.io_;
    if (name) {
      std::lock_guard lock(vfs.mu_);
      if (!vfs.files_.count(file.path)) {
        Tracked& t = vfs.files_[file.path];
        // A file from before the shim counts as synced as it stands.
        if (existed) t.synced = std::make_shared<const std::string>(read_all(file.path));
      }
    }
    return SQLITE_OK;
  }

  static int remove(sqlite3_vfs* v, const char* name, int sync_dir) {
    auto& vfs = *static_cast<PowerCutVfs*>(v->pAppData);
    std::lock_guard lock(vfs.mu_);
    const int rc = vfs.real_->xDelete(vfs.real_, name, sync_dir);
    if (rc == SQLITE_OK) vfs.files_.erase(name);
    return rc;
  }

  static std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void wrote(const std::string& path, sqlite3_int64 at, const char* data, int n) {
    if (path.empty()) return;
    Tracked& t = files_[path];
    t.pending.push_back({at, std::string(data, static_cast<std::size_t>(n)), false});
    ++counts_[path].writes;
  }

  void synced(const std::string& path) {
    if (path.empty()) return;
    Tracked& t = files_[path];
    auto next = std::make_shared<std::string>(t.synced ? *t.synced : std::string());
    for (const Op& op : t.pending) {
      const auto at = static_cast<std::size_t>(op.at);
      if (op.truncate) {
        next->resize(at);
        continue;
      }
      if (next->size() < at + op.data.size()) next->resize(at + op.data.size());
      std::memcpy(next->data() + at, op.data.data(), op.data.size());
    }
    t.pending.clear();
    t.synced = std::move(next);
    ++counts_[path].syncs;
    if (after_sync_) after_sync_(path, image());
  }

  Image image() const {
    Image out;
    for (const auto& [path, t] : files_)
      if (t.synced) out.emplace(path, t.synced);
    return out;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods io_{};
  std::mutex mu_;
  std::map<std::string, Tracked> files_;
  std::map<std::string, Counts> counts_;  // kept when a file is deleted
  std::function<void(const std::string&, const Image&)> after_sync_;
};

}  // namespace tamzel::server::test
