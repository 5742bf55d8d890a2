// Scalar types of the component layer, shared by every image and every component header.
#ifndef TARVIK_COMPONENT_TYPES_H
#define TARVIK_COMPONENT_TYPES_H

#include <stdint.h>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef char char8;

#endif
