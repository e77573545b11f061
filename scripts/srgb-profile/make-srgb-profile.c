/* Writes the sRGB colour profile (ICC version 2) that PDF/A files carry as
 * their output intent. Run once by make-srgb-profile.sh; the output is
 * committed as resources/pdf/PROFILE.icc. */
#include <lcms2.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make-srgb-profile OUT.icc\n");
        return 2;
    }
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile) {
        fprintf(stderr, "the sRGB profile could not be made\n");
        return 1;
    }
    /* PDF/A-1 readers take version 2 profiles only. */
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* text = cmsMLUalloc(NULL, 1);
    cmsMLUsetASCII(text, "en", "US", "sRGB");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUsetASCII(text, "en", "US", "No copyright, use freely");
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    const int ok = cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    if (!ok) {
        fprintf(stderr, "%s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
