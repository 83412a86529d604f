#pragma once

#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace kite {

class GLProgram;

// The programs by key: the 27 built-in ones, each built when getGLProgram first asks for it (or all
// at once by loadDefaultGLPrograms), and any a caller adds. Main (GL) thread only.
class GLProgramCache : public Ref
{
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    void loadDefaultGLPrograms();
    // Builds the built-in program of the type number (0 to 26) into the given object; other numbers
    // leave it untouched. A failure is logged; the program then draws nothing.
    void loadDefaultGLProgram(GLProgram* program, int type);
    // Builds every built-in program again under the same objects, after the GL context was lost.
    void reloadDefaultGLPrograms();

    GLProgram* getGLProgram(const std::string& key);
    void addGLProgram(GLProgram* program, const std::string& key);

    // The light-count defines put in front of the lit programs' sources.
    std::string getShaderMacrosForLight() const;

private:
    std::unordered_map<std::string, GLProgram*> _programs;
    // The built-in programs not built yet, by key: their type numbers.
    std::unordered_map<std::string, int> _unbuilt;
};

} // namespace kite
