#pragma once
// A library opened at run time, for the stacks a run needs only after its first frame: the loader then maps
// them on first use instead of before main. Named by its full path (the package's library folder, as the
// build found it), so that no file of that name elsewhere (the working folder) is taken; opened with its
// symbols local, all bound at once, and never closed, so the functions taken from it stay valid for the
// rest of the process.

#include <mutex>

typedef struct _GModule GModule;

namespace utility {

class SharedLibrary {
  public:
    // Opens the library at `path`; one that cannot be opened is logged with the loader's reason.
    explicit SharedLibrary(const char* path);

    // Points `slot` at the function `name`; false (logged with the loader's reason) when the library
    // was not opened or lacks it.
    template <class Function>
    bool bind(const char* name, Function*& slot) {
        slot = reinterpret_cast<Function*>(symbol(name));
        return slot != nullptr;
    }

  private:
    void* symbol(const char* name);

    const char* path_;
    GModule* module_;
};

// A table of a library's functions, filled on the first load, once, whichever thread comes first.
template <class Table>
class LibraryTable {
  public:
    // Fills every slot of the table from the library; false when one is missing.
    using Binder = bool (*)(SharedLibrary& library, Table& table);
    // Runs once the table is filled; false (logged by it) keeps the table from use.
    using Starter = bool (*)(const Table& table);

    LibraryTable(const char* soname, Binder bind, Starter start = nullptr)
        : soname_(soname), bind_(bind), start_(start) {}

    // Whether the library is open and its table filled.
    bool load() {
        std::call_once(once_, [this] {
            SharedLibrary library(soname_);
            Table table{};
            if (bind_(library, table) && (!start_ || start_(table))) {
                table_ = table;
                loaded_ = true;
            }
        });
        return loaded_;
    }

    // Only for code that holds an object the library made (so load has succeeded).
    const Table& table() const { return table_; }

    // Tests only: another library to open, before the first load.
    void setSoname(const char* soname) { soname_ = soname; }

  private:
    const char* soname_;
    Binder bind_;
    Starter start_;
    std::once_flag once_;
    bool loaded_ = false;
    Table table_{};
};

}  // namespace utility
