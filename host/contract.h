/*
 * The contract between the Brackwen module and any host that loads it.
 *
 * These headers are our own declarations of what the module uses of the
 * Modeler. Only fixed-width integer types appear in records, so the same
 * headers serve a 64-bit Windows build (where long is 32 bits) and an ELF
 * build. Where the Modeler fixes a layout the headers assert it; every other
 * choice is written down here, once:
 *
 *  - Every record of the host is declared whole up to its last member the
 *    module uses, each member at the host's offset; members the module never
 *    calls are HostSlot placeholders of the same size.
 *  - Host handles (point, polygon, map, panel) are opaque pointers. The module
 *    stores, compares and passes them back; it orders point identifiers as
 *    unsigned 64-bit numbers. A point identifier is never null.
 *  - "Product Info" is an integer carried in the pointer that GlobalFunc
 *    returns: build number in bits 4..15, major version in bits 20..23.
 *  - Every function pointer is called on the host's thread, during the
 *    activation that obtained the record; nothing is called after it returns.
 *  - Texts handed to the host are zero-terminated bytes; texts handed to the
 *    module by the host are host-owned and stay valid for the activation.
 *  - Panel open() answers 1 when the user confirms (OK, the key handler
 *    calling close(), or Enter where the handler declines it) and 0 when the
 *    user cancels (Cancel, Esc where the handler declines it, or closing the
 *    window). The key handler sees every key first.
 */
#ifndef BRACKWEN_HOST_CONTRACT_H
#define BRACKWEN_HOST_CONTRACT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define BRACKWEN_C_BEGIN extern "C" {
#define BRACKWEN_C_END }
#define BRACKWEN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define BRACKWEN_C_BEGIN
#define BRACKWEN_C_END
#define BRACKWEN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

BRACKWEN_STATIC_ASSERT(sizeof(void*) == 8, "the host is a 64-bit program");

/* Four ASCII letters, the first in the most significant byte. */
typedef uint32_t LWID;
#define LWID_(a, b, c, d) \
  ((((uint32_t)(a)) << 24) | (((uint32_t)(b)) << 16) | (((uint32_t)(c)) << 8) | ((uint32_t)(d)))

#define LWVMAP_WGHT LWID_('W', 'G', 'H', 'T')
#define LWVMAP_PICK LWID_('P', 'I', 'C', 'K')
#define LWVMAP_MORF LWID_('M', 'O', 'R', 'F')
#define LWVMAP_SPOT LWID_('S', 'P', 'O', 'T')
#define LWVMAP_TXUV LWID_('T', 'X', 'U', 'V')
#define LWVMAP_MNVW LWID_('M', 'N', 'V', 'W')

BRACKWEN_STATIC_ASSERT(LWVMAP_WGHT == 0x57474854u, "type code byte order");
BRACKWEN_STATIC_ASSERT(LWVMAP_TXUV == 0x54585556u, "type code byte order");

typedef struct st_LWPoint* LWPntID;
typedef struct st_LWPolygon* LWPolID;
typedef struct st_LWVertexMap* LWVMapID;

/* A member of a host record that the module never calls: declared only so
 * that every member it does use lies at the host's offset. */
typedef void (*HostSlot)(void);

/* The host's service lookup: a record by name, or null. The second argument
 * is always 0. The record is owned by the host and valid for the activation. */
typedef void* GlobalFunc(const char* serviceName, int32_t useMode);

#endif
