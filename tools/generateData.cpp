// Writes every generated data file of the program, plus the source images of the cube texture and
// the font atlas (for tests that compare against them) and the frog table header.
//
//   gridmark_datagen DATA_DIR SOURCE_IMAGE_DIR FONT.psf.gz
//   gridmark_datagen --frog-header PATH
#include "dataFiles.h"
#include "etc1Ktx.h"
#include "fontAtlas.h"
#include "models.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The models the program reads from mesh files, with the texture that goes with each.
struct FileModel {
    const char* name;
    TexturedModel (*make)();
};

constexpr FileModel FILE_MODELS[] = {{"kid", MakeKid}, {"trex", MakeTrex}, {"robot", MakeRobot}};

void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

int GenerateAll(const std::string& dataDir, const std::string& sourceDir, const std::string& fontPath) {
    auto start = std::chrono::steady_clock::now();
    int dataFiles = 0;
    auto writeData = [&](const std::string& name, const Bytes& bytes) {
        WriteFileBytes(dataDir + "/" + name, bytes);
        dataFiles += 1;
    };
    for (const FileModel& fileModel : FILE_MODELS) {
        TexturedModel model = fileModel.make();
        writeData(std::string(fileModel.name) + ".dat", MeshFileBytes(model.mesh));
        writeData(std::string(fileModel.name) + ".ktx", Etc1KtxBytes(model.texture));
    }
    TexturedModel frog = MakeFrog();
    writeData("frog.ktx", Etc1KtxBytes(frog.texture));
    Image cube = PaintCubeTexture();
    writeData("cube.ktx", Etc1KtxBytes(cube));
    GreyImage font = BuildFontAtlas(fontPath);
    writeData("atari-font.bmp", Bmp8Bytes(font));
    WriteFileBytes(sourceDir + "/cube-source.ppm", PpmBytes(cube));
    WriteFileBytes(sourceDir + "/font-source.pgm", PgmBytes(font));
    WriteText(sourceDir + "/frog_model.h", FrogHeaderText(frog.mesh));
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("Generated %d data files in %.2f s\n", dataFiles, elapsed.count());
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: gridmark_datagen DATA_DIR SOURCE_IMAGE_DIR FONT.psf.gz\n"
                 "       gridmark_datagen --frog-header PATH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--frog-header") {
            WriteText(argv[2], FrogHeaderText(MakeFrog().mesh));
            return 0;
        }
        if (argc == 4) {
            return GenerateAll(argv[1], argv[2], argv[3]);
        }
        return Usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gridmark_datagen: %s\n", error.what());
        return 1;
    }
}
