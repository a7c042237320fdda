// The native methods of com.corvanta.avatar.AvatarModule. No C++ exception leaves them: what the module's own calls
// cannot report goes to the standard error, and the Java class checks its callers' misuse before it calls in.

#include "corvanta/AvatarModule.h"
#include "jni/JavaBridge.h"
#include "jni/Jni.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// What a Java handle points to. Members are destroyed in reverse order of declaration, so `bridge`
// has to stay above `module`, which was created with a reference to it.
struct NativeModule {
    std::unique_ptr<JavaBridge> bridge;
    std::unique_ptr<corvanta::AvatarModule> module;
};

// The handle must be a non-zero one from nativeCreate that nativeDestroy has not yet taken.
NativeModule& Of(jlong handle) {
    return *reinterpret_cast<NativeModule*>(handle);
}

// Call it only from a catch block: the bare throw raises the current exception again so that its
// type can be told, and with none in flight it would end the process.
void Report(const char* call) {
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvanta-jni: %s: %s\n", call, error.what());
    } catch (...) {
        std::fprintf(stderr, "corvanta-jni: %s failed\n", call);
    }
}

/// Runs `body`, which may throw, and reports what it throws.
template <typename Body>
void Guarded(const char* call, Body&& body) {
    try {
        body();
    } catch (...) {
        Report(call);
    }
}

// `array` must not be null; an empty one gives an empty vector. jbyte is signed and the cast keeps
// the bits, so -1 in Java arrives as 255.
std::vector<std::uint8_t> Bytes(JNIEnv* env, jbyteArray array) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

/// Hands the creation's error to Java. It throws nothing: when even that fails, the error goes to the standard error
/// and Java's side gives its own line.
void SetError(JNIEnv* env, jobjectArray error, const char* text) noexcept {
    // ToJava builds a UTF-16 copy, which can throw for want of memory. Uncaught, that would end
    // the process, as the function is noexcept.
    try {
        const jni::Local<jstring> line(env, jni::ToJava(env, text));
        if (line)
            env->SetObjectArrayElement(error, 0, line.get());
        // Clears what the store may have thrown, so that nativeCreate returns without a pending
        // exception.
        jni::Threw(env, "the creation's error");
    } catch (...) {
        std::fprintf(stderr, "corvanta-jni: %s\n", text);
    }
}

} // namespace

extern "C" {

// Builds the options, the bridge and the module in that order, and returns a handle, or 0 with the
// reason in the first element of `error`. Java's primitives cannot be absent, so a NaN step or
// timeout and a negative seed mean "not given".
JNIEXPORT jlong JNICALL Java_com_corvanta_avatar_AvatarModule_nativeCreate(
    JNIEnv* env, jclass, jstring packageFolder, jstring dataFolder, jint width, jint height, jfloat fixedStep,
    jboolean waitForWork, jlong seed, jfloat netTimeout, jstring gpuName, jstring callbackUrl, jstring extParam,
    jobject onQuitRequested, jobjectArray error) {
    try {
        // `window` stays null, so the module draws off screen and nativeReadFrame is how Java gets
        // the picture.
        corvanta::Options options;
        options.packageFolder = jni::ToUtf8(env, packageFolder);
        options.dataFolder = jni::ToUtf8(env, dataFolder);
        options.width = width;
        options.height = height;
        // NaN equals nothing, not even itself, so a comparison with == could not find it. A step
        // of 0 counts as given.
        if (!std::isnan(fixedStep))
            options.fixedStep = fixedStep;
        options.waitForWork = waitForWork != JNI_FALSE;
        // A Java long holds every 32-bit seed beside the negative marker: -1 leaves the seed
        // unset, 0 is a real seed, 4294967295 is the largest, and 4294967296 would wrap round to
        // 0.
        if (seed >= 0)
            options.seed = static_cast<std::uint32_t>(seed);
        if (!std::isnan(netTimeout))
            options.netTimeout = netTimeout;
        options.gpuName = jni::ToUtf8(env, gpuName);
        options.createAvatarCallbackUrl = jni::ToUtf8(env, callbackUrl);
        options.createAvatarExtParam = jni::ToUtf8(env, extParam);

        auto native = std::make_unique<NativeModule>();
        // Made before the module, which keeps calling it. It lives on the heap, so its address
        // holds when `native` gives up ownership below.
        native->bridge = std::make_unique<JavaBridge>(env, onQuitRequested);
        auto [module, reason] = corvanta::AvatarModule::Create(options, *native->bridge);
        if (!module) {
            SetError(env, error, reason.c_str());
            return 0;
        }
        native->module = std::move(module);
        // Ownership passes to Java here, after the last step that can fail, and comes back in
        // nativeDestroy.
        return reinterpret_cast<jlong>(native.release());
    } catch (const std::exception& failure) {
        // Unwinding has already destroyed the bridge, if it was made, so only the text is left to
        // hand over.
        SetError(env, error, failure.what());
    } catch (...) {
        SetError(env, error, "the module could not be made");
    }
    return 0;
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeFrame(JNIEnv*, jclass, jlong handle) {
    // The bridge's calls into Java happen inside this one, on the same thread, which is why Env
    // finds a JNIEnv for them.
    Guarded("frame", [&] { Of(handle).module->Frame(); });
}

JNIEXPORT jint JNICALL Java_com_corvanta_avatar_AvatarModule_nativeTargetFrameRate(JNIEnv*, jclass, jlong handle) {
    return Of(handle).module->targetFrameRate();
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeResize(JNIEnv*, jclass, jlong handle, jint width,
                                                                          jint height) {
    Of(handle).module->Resize(width, height);
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeTouch(JNIEnv*, jclass, jlong handle, jint finger,
                                                                         jint phase, jfloat x, jfloat y) {
    // The Java side's numbers must follow the enum's order: 0 began, 1 moved, 2 ended. `y` passes
    // unchanged, so 0 is the bottom edge.
    Of(handle).module->Touch(finger, static_cast<corvanta::TouchPhase>(phase), x, y);
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeBack(JNIEnv*, jclass, jlong handle) {
    Guarded("back", [&] { Of(handle).module->Back(); });
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativePause(JNIEnv*, jclass, jlong handle,
                                                                         jboolean paused) {
    Guarded("pause", [&] { Of(handle).module->Pause(paused); });
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeFocus(JNIEnv*, jclass, jlong handle,
                                                                         jboolean focused) {
    Guarded("focus", [&] { Of(handle).module->Focus(focused); });
}

/// The frame's pixels, and its size in `size`; null when it cannot be read.
JNIEXPORT jbyteArray JNICALL Java_com_corvanta_avatar_AvatarModule_nativeReadFrame(JNIEnv* env, jclass, jlong handle,
                                                                                   jintArray size) {
    jbyteArray pixels = nullptr;
    Guarded("readFrame", [&] {
        const corvanta::Picture picture = Of(handle).module->ReadFrame();
        // Leaves only the lambda: `pixels` is still null and `size` untouched.
        if (picture.pixels.empty())
            return;
        // Four bytes a pixel, so 720 by 1280 takes 3,686,400 bytes.
        pixels = env->NewByteArray(static_cast<jsize>(picture.pixels.size()));
        if (jni::Threw(env, "NewByteArray") || !pixels)
            return;
        env->SetByteArrayRegion(pixels, 0, static_cast<jsize>(picture.pixels.size()),
                                reinterpret_cast<const jbyte*>(picture.pixels.data()));
        // `size` must have room for two ints, the width and then the height.
        const jint dimensions[] = {picture.width, picture.height};
        env->SetIntArrayRegion(size, 0, 2, dimensions);
    });
    return pixels;
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeSetFacePhotos(JNIEnv* env, jclass, jlong handle,
                                                                                 jbyteArray front, jbyteArray side) {
    // The copies are made inside the guard because they can run out of memory; the module then
    // keeps the photographs it had.
    Guarded("setFacePhotos", [&] { Of(handle).module->SetFacePhotos(Bytes(env, front), Bytes(env, side)); });
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeQuit(JNIEnv*, jclass, jlong handle) {
    // The handle stays valid after this, and still needs nativeDestroy to free it.
    Guarded("quit", [&] { Of(handle).module->Quit(); });
}

JNIEXPORT void JNICALL Java_com_corvanta_avatar_AvatarModule_nativeDestroy(JNIEnv*, jclass, jlong handle) {
    // The module goes before the bridge that it calls while it quits.
    Guarded("close", [&] { delete &Of(handle); });
}

} // extern "C"
