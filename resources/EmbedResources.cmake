# Script mode: cmake -DRESOURCE_FILE=<file> -DOUTPUT_DIR=<dir> -P EmbedResources.cmake
# Writes BinaryData.h and BinaryData.cpp holding the file's bytes, followed by
# one zero byte that the size does not count, and the lookups by name.
if(NOT RESOURCE_FILE OR NOT OUTPUT_DIR)
    message(FATAL_ERROR "EmbedResources.cmake needs RESOURCE_FILE and OUTPUT_DIR")
endif()

get_filename_component(original_name "${RESOURCE_FILE}" NAME)
string(MAKE_C_IDENTIFIER "${original_name}" resource_name)

file(READ "${RESOURCE_FILE}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")

# Bytes as decimal numbers, 20 to a line.
string(REGEX MATCHALL ".." byte_list "${hex}")
set(bytes "")
set(column 0)
foreach(byte IN LISTS byte_list)
    math(EXPR value "0x${byte}")
    string(APPEND bytes "${value},")
    math(EXPR column "${column} + 1")
    if(column EQUAL 20)
        string(APPEND bytes "\n    ")
        set(column 0)
    endif()
endforeach()
string(APPEND bytes "0")

# The name's hash as the lookup computes it: hash = 31 * hash + byte, with
# each byte read as a signed char, modulo 2^32.
string(HEX "${resource_name}" name_hex)
string(REGEX MATCHALL ".." name_bytes "${name_hex}")
set(hash 0)
foreach(byte IN LISTS name_bytes)
    math(EXPR value "0x${byte}")
    if(value GREATER 127)
        math(EXPR value "${value} - 256")
    endif()
    math(EXPR hash "(${hash} * 31 + ${value}) & 0xffffffff")
endforeach()
math(EXPR hash "${hash}" OUTPUT_FORMAT HEXADECIMAL)

file(WRITE "${OUTPUT_DIR}/BinaryData.h" "\
// Generated at build time from ${original_name}; do not edit.
#pragma once

namespace BinaryData
{
    extern const char* ${resource_name};
    const int ${resource_name}Size = ${size};

    const int namedResourceListSize = 1;
    extern const char* namedResourceList[];
    extern const char* originalFilenames[];

    // The resource whose name hashes like resourceNameUTF8, or null (with
    // dataSizeInBytes set to 0).
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

    // The original file name of the named resource, or null.
    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
}
")

file(WRITE "${OUTPUT_DIR}/BinaryData.cpp" "\
// Generated at build time from ${original_name}; do not edit.
#include \"BinaryData.h\"

#include <cstdint>
#include <cstring>

namespace BinaryData
{
static const unsigned char resourceBytes0[] =
{
    ${bytes}
};

const char* ${resource_name} = (const char*) resourceBytes0;

const char* namedResourceList[] = { \"${resource_name}\" };
const char* originalFilenames[] = { \"${original_name}\" };

const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;

    if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)
        return nullptr;

    // Matched by hash alone: another name with the same hash finds the same
    // resource.
    uint32_t hash = 0;

    for (auto* c = resourceNameUTF8; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (int32_t) (signed char) *c;

    if (hash == ${hash}u)
    {
        dataSizeInBytes = ${resource_name}Size;
        return ${resource_name};
    }

    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    if (resourceNameUTF8 == nullptr)
        return nullptr;

    for (int i = 0; i < namedResourceListSize; ++i)
        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
            return originalFilenames[i];

    return nullptr;
}
}
")
