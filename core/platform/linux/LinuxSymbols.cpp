/*
 * Names program counters in two independent steps. The module comes from a snapshot of
 * /proc/self/maps taken when the resolver is made. The function comes from walking the loaded ELF
 * objects with dl_iterate_phdr and scanning the dynamic symbol table of the one whose loadable
 * segments contain the address. Functions absent from the dynamic symbol table get a module but no
 * symbol.
 */
#include "core/platform/linux/LinuxThreadSampler.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ko::core::platform
{

// The resolver reads everything it needs when it is made; only the stack walking wants preparing.
void initialiseSymbols()
{
    detail::prepareStackCapture();
}

namespace
{

struct ModuleRange
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string name;
};

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::vector<ModuleRange> readModuleMap()
{
    std::vector<ModuleRange> modules;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        unsigned long long start = 0, end = 0;
        int pathOffset = 0;

        // %n records where the path column starts after the five skipped fields, and lines with
        // nothing after them are skipped. Example: "7f00-7f10 r-xp 0 08:01 123 /usr/lib/libc.so.6"
        // gives start 0x7f00, end 0x7f10 and name libc.so.6.
        if (std::sscanf (line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathOffset) < 2 ||
            pathOffset <= 0 || static_cast<std::size_t> (pathOffset) >= line.size())
            continue; // anonymous memory names no module

        modules.push_back ({ start, end, fileNameOf (line.substr (static_cast<std::size_t> (pathOffset))) });
    }

    return modules;
}

struct SymbolQuery
{
    std::uintptr_t address = 0;
    std::string name;
    std::uintptr_t start = 0;
};

bool containsAddress (const dl_phdr_info& info, std::uintptr_t address)
{
    for (int i = 0; i < info.dlpi_phnum; ++i)
    {
        const auto& header = info.dlpi_phdr[i];
        const auto begin = info.dlpi_addr + header.p_vaddr;

        // Writing the test as a subtraction checks begin <= address < begin + p_memsz without
        // overflowing the sum.
        if (header.p_type == PT_LOAD && address >= begin && address - begin < header.p_memsz)
            return true;
    }

    return false;
}

const ElfW (Dyn) * dynamicSectionOf (const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i)
        if (info.dlpi_phdr[i].p_type == PT_DYNAMIC)
            return reinterpret_cast<const ElfW (Dyn)*> (info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);

    return nullptr;
}

// The loader relocates the dynamic entries in place, except in read-only dynamic sections (the vDSO's).
std::uintptr_t dynamicAddress (std::uintptr_t base, ElfW (Addr) value)
{
    return value < base ? base + value : value;
}

// The GNU hash table does not store the symbol count: it ends after the last chain of the highest bucket.
std::size_t symbolCountOfGnuHash (const std::uint32_t* table)
{
    // The table holds the bucket count, the first hashed symbol index, the bloom word count and
    // the bloom shift, followed by the address-sized bloom words, the buckets and the chains.
    const auto bucketCount = table[0];
    const auto symbolOffset = table[1];
    const auto bloomWords = table[2];
    const auto* buckets =
        reinterpret_cast<const std::uint32_t*> (reinterpret_cast<const ElfW (Addr)*> (table + 4) + bloomWords);
    const auto* chains = buckets + bucketCount;

    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < bucketCount; ++i)
        last = std::max (last, buckets[i]);

    // When no bucket reaches past the symbols before symbolOffset, those are all the symbols there
    // are.
    if (last < symbolOffset)
        return symbolOffset;

    // Bit 0 of a chain entry marks the end of its chain. Example: symbolOffset 1, highest bucket
    // 5, and chains[4..6] with low bits 0, 0, 1 advance last to 7 and give a count of 8.
    while ((chains[last - symbolOffset] & 1u) == 0)
        ++last;

    return last + 1;
}

// The same table dladdr searches (the dynamic symbols), read without taking the loader's lock.
void findDynamicSymbol (std::uintptr_t base, const ElfW (Dyn) * dynamic, SymbolQuery& query)
{
    const ElfW (Sym)* symbols = nullptr;
    const char* strings = nullptr;
    std::size_t stringsSize = 0;
    std::size_t count = 0;
    const std::uint32_t* gnuHash = nullptr;

    for (auto* entry = dynamic; entry->d_tag != DT_NULL; ++entry)
    {
        switch (entry->d_tag)
        {
            case DT_SYMTAB:
                symbols = reinterpret_cast<const ElfW (Sym)*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            case DT_STRTAB:
                strings = reinterpret_cast<const char*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            case DT_STRSZ:
                stringsSize = entry->d_un.d_val;
                break;
            case DT_HASH:
                // The second word of the DT_HASH table is the symbol count; when it is nonzero,
                // the GNU table is not consulted.
                count = reinterpret_cast<const std::uint32_t*> (dynamicAddress (base, entry->d_un.d_ptr))[1];
                break;
            case DT_GNU_HASH:
                gnuHash = reinterpret_cast<const std::uint32_t*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            default:
                break;
        }
    }

    if (count == 0 && gnuHash != nullptr)
        count = symbolCountOfGnuHash (gnuHash);

    if (symbols == nullptr || strings == nullptr)
        return;

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& symbol = symbols[i];
        const auto type = ELF64_ST_TYPE (symbol.st_info);
        const auto start = base + symbol.st_value;

        // Only defined functions and indirect functions whose extent contains the address match,
        // and a name offset past the string table is rejected. The first match wins.
        if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC) ||
            symbol.st_name >= stringsSize || query.address < start || query.address - start >= symbol.st_size)
            continue;

        query.name = strings + symbol.st_name;
        query.start = start;
        return;
    }
}

// Returning 1 stops dl_iterate_phdr at the object containing the address, whether or not a symbol
// was found; returning 0 moves on to the next object.
int findSymbolInModule (dl_phdr_info* info, std::size_t, void* data)
{
    auto& query = *static_cast<SymbolQuery*> (data);

    if (!containsAddress (*info, query.address))
        return 0;

    if (const auto* dynamic = dynamicSectionOf (*info))
        findDynamicSymbol (info->dlpi_addr, dynamic, query);

    return 1;
}

std::string demangle (const std::string& name)
{
    int status = 0;
    // __cxa_demangle allocates the result with malloc, hence std::free. A name that does not
    // demangle comes back unchanged.
    const std::unique_ptr<char, void (*) (void*)> readable (
        abi::__cxa_demangle (name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable != nullptr ? std::string (readable.get()) : name;
}

} // namespace

struct SymbolResolver::State
{
    std::vector<ModuleRange> modules;
};

SymbolResolver::SymbolResolver()
    : state (std::make_unique<State>())
{
    state->modules = readModuleMap();
}

SymbolResolver::~SymbolResolver() = default;

FrameSymbol SymbolResolver::describe (std::uint64_t pc, bool isReturnAddress) const
{
    // A pc of 0 is kept as it is, so the subtraction cannot wrap.
    const auto address = isReturnAddress && pc > 0 ? pc - 1 : pc;
    FrameSymbol frame;

    const auto& modules = state->modules;
    // The first mapping containing the address names the module. An address in no named mapping
    // keeps "?".
    const auto module = std::find_if (modules.begin(), modules.end(),
                                      [address] (const auto& m) { return address >= m.start && address < m.end; });

    if (module != modules.end())
        frame.module = module->name;

    SymbolQuery query;
    query.address = static_cast<std::uintptr_t> (address);
    dl_iterate_phdr (findSymbolInModule, &query);

    if (!query.name.empty())
    {
        frame.symbol = demangle (query.name);
        // The displacement is measured from the original pc, not the adjusted address, so a return
        // address reports the byte after the call.
        frame.displacement = pc - query.start;
    }

    return frame;
}

} // namespace ko::core::platform
