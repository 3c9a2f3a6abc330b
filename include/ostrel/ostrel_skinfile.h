/* ostrel_skinfile.h - part of ostrel.h; include that.
 *
 * Skin files and packs: a skin folder holds "<name>.skn" (an XML document) with
 * the files its values name; a ".sknz" pack is a zip archive holding the same
 * files and the document as "define_skin.xml". Names read from skin files never
 * reach outside the skin folder or the pack. */
#ifndef OSTREL_SKINFILE_H
#define OSTREL_SKINFILE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Flag of SaveSkin: write a ".sknz" pack instead of a skin folder. */
#define SKINSAVE_PACK 1

/* Folder against which skin files and the files named in values are resolved;
   1 when it exists and was stored, 0 otherwise (the folder stays as it was). */
OSTREL_API int SetSkinFolder(const wchar_t *folder);

/* Loads "<name>.skn", "<name>\<name>.skn" or the pack "<name>.sknz"; the new
   skin's handle, 0 when nothing was found or no skin was read, -1 for a foreign
   node among the components, states or properties, -2 when a property named a
   file that could not be found. What it could not read or use goes to the debug
   output, one line each (OutputDebugStringA; see docs/skins.md). */
OSTREL_API INT_PTR LoadSkin(const wchar_t *name);

/* Writes the skin as a folder or (SKINSAVE_PACK) a pack named after the target's
   base name (the skin's name when the target is empty); 1 when the document and
   every file it names were written, 0 otherwise. Each file replaces an old one
   only once it is complete; a document that could not replace the one there
   (read-only, open elsewhere) fails the save before anything is written. */
OSTREL_API int SaveSkin(INT_PTR skin, const wchar_t *target, int flags);

#ifdef __cplusplus
}
#endif

#endif
