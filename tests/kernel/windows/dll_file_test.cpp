// SPDX-License-Identifier: MIT
// The file zorvakel.dll itself: what it exports and what it imports, read from its own tables.
#include "kernel_dll.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DLL that the test program loads by name: the one in the program's own folder.
std::string dllBesideTheProgram()
{
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string path(program, length);
    return path.substr(0, path.find_last_of('\\') + 1) + "zorvakel.dll";
}

// A PE file as it lies on disk, read through the relative virtual addresses of its tables.
class PeFile {
public:
    explicit PeFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto* dos = fileAt<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return;
        nt_ = fileAt<IMAGE_NT_HEADERS>(static_cast<std::size_t>(dos->e_lfanew));
        if (!nt_ || nt_->Signature != IMAGE_NT_SIGNATURE ||
            nt_->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
            nt_ = nullptr;
            return;
        }
        const auto* first = IMAGE_FIRST_SECTION(nt_);
        for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i)
            if (fileAt<IMAGE_SECTION_HEADER>(reinterpret_cast<const char*>(first + i) - bytes_.data()))
                sections_.push_back(first[i]);
    }

    // Whether the file is a PE image of this program's own machine.
    bool valid() const { return nt_ != nullptr; }

    const IMAGE_DATA_DIRECTORY& directory(int entry) const
    {
        return nt_->OptionalHeader.DataDirectory[entry];
    }

    // The T at `rva`, or nullptr where the file holds none.
    template <typename T> const T* at(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& s : sections_)
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData)
                return fileAt<T>(s.PointerToRawData + (rva - s.VirtualAddress));
        return nullptr;
    }

    // The text at `rva`, or "" where the file holds none ending within it.
    std::string text(DWORD rva) const
    {
        const char* start = at<char>(rva);
        if (!start)
            return {};
        const char* end = static_cast<const char*>(
            std::memchr(start, '\0', static_cast<std::size_t>(bytes_.data() + bytes_.size() - start)));
        return end ? std::string(start, end) : std::string();
    }

private:
    template <typename T> const T* fileAt(std::size_t offset) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(bytes_.data() + offset);
    }

    std::vector<char> bytes_;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
    std::vector<IMAGE_SECTION_HEADER> sections_;
};

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return "[" + text + "]";
}

// Programs look the function up by the plain name "Mandelbrot": it must be the DLL's one
// export, under that name alone (not "Mandelbrot@88" or "_Mandelbrot@88", as the 32-bit
// standard-call convention names it unless told otherwise), and no export by number only.
TEST(KernelDllFile, ExportsOnlyMandelbrot)
{
    ASSERT_NE(kernel_dll::mandelbrot(), nullptr) << kernel_dll::bindingError();
    char loaded[MAX_PATH];
    GetModuleFileNameA(kernel_dll::module(), loaded, MAX_PATH);
    ASSERT_EQ(lstrcmpiA(loaded, dllBesideTheProgram().c_str()), 0) << "the DLL loaded is " << loaded;
    const PeFile dll(dllBesideTheProgram());
    ASSERT_TRUE(dll.valid()) << dllBesideTheProgram() << " is no PE image of this machine";
    const auto* exports =
        dll.at<IMAGE_EXPORT_DIRECTORY>(dll.directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    ASSERT_NE(exports, nullptr) << "the DLL has no export directory";

    std::vector<std::string> names;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const DWORD* name = dll.at<DWORD>(exports->AddressOfNames + 4 * i);
        ASSERT_NE(name, nullptr);
        names.push_back(dll.text(*name));
    }
    ASSERT_EQ(names, std::vector<std::string>{"Mandelbrot"}) << listed(names);
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
    EXPECT_EQ(dll.text(exports->Name), "zorvakel.dll");

    // The name leads to the function that GetProcAddress found in the loaded DLL.
    const WORD* ordinal = dll.at<WORD>(exports->AddressOfNameOrdinals);
    ASSERT_NE(ordinal, nullptr);
    const DWORD* function = dll.at<DWORD>(exports->AddressOfFunctions + 4 * *ordinal);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(reinterpret_cast<const char*>(kernel_dll::module()) + *function,
              reinterpret_cast<const char*>(kernel_dll::mandelbrot()));
}

// The names of the DLLs that a PE file imports, at load time or delayed.
std::vector<std::string> importedDlls(const PeFile& file)
{
    std::vector<std::string> names;
    const DWORD imports = file.directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    for (DWORD rva = imports; imports != 0; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* d = file.at<IMAGE_IMPORT_DESCRIPTOR>(rva);
        if (!d || d->Name == 0)
            break;
        names.push_back(file.text(d->Name));
    }
    const DWORD delayed = file.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress;
    for (DWORD rva = delayed; delayed != 0; rva += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
        const auto* d = file.at<IMAGE_DELAYLOAD_DESCRIPTOR>(rva);
        if (!d || d->DllNameRVA == 0)
            break;
        names.push_back(file.text(d->DllNameRVA));
    }
    return names;
}

// The DLL is copied on its own into a program's folder: everything it needs besides must be
// part of Windows, in the system folder. The compiler's runtime (libgcc, libstdc++, the
// threads library) is linked in, not imported. Read from the file, so that a DLL that could
// not be loaded for want of one is named.
TEST(KernelDllFile, ImportsOnlyTheSystemsOwnDlls)
{
    const PeFile dll(dllBesideTheProgram());
    ASSERT_TRUE(dll.valid()) << dllBesideTheProgram() << " is no PE image of this machine";
    const std::vector<std::string> names = importedDlls(dll);
    ASSERT_FALSE(names.empty()) << "no imports read at all";

    char systemFolder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(systemFolder, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<UINT>(MAX_PATH));
    for (const std::string& name : names) {
        const std::string path = std::string(systemFolder) + "\\" + name;
        EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES)
            << name << " is not a DLL of the system's (" << systemFolder << "); imports: "
            << listed(names);
    }
}

} // namespace
