package com.corvanta.avatar;

import java.lang.ref.Cleaner;
import java.util.Objects;
import java.util.function.LongConsumer;
import java.util.function.LongFunction;

/**
 * The avatar module as a Java host drives it. Commands and answers travel through the host's classes
 * {@code com.corvanta.avatar.PageEventHub}, {@code PageEvent}, {@code sdk.SdkClient} and {@code sdk.Environment}.
 *
 * <p>Every call is made on the thread that created the module; another thread gets an {@link IllegalStateException}.
 * After {@link #close} every call does nothing. The host's classes may call {@link #close} while the module calls them:
 * the module is then freed once the call that reached them returns. The module draws off screen; {@link #readFrame}
 * gives what it drew.
 */
public final class AvatarModule implements AutoCloseable {
    static {
        System.loadLibrary("corvanta-jni");
    }

    /** How the module is made. */
    public static final class Options {
        /** The application package. It is only read. */
        public String packageFolder = "";
        /** Where caches and preferences are kept. It is made when missing. */
        public String dataFolder = "";
        /** In pixels. */
        public int width = 720;
        public int height = 1280;
        /** Seconds that every frame counts for, in place of the clock's; null for the clock. */
        public Float fixedStep;
        /**
         * Each frame first waits until the work that the module has begun on other threads (decoding, background jobs,
         * transfers) has ended, so that what it brings arrives in the same frame in every run: with a fixed step, a
         * script then shows the same frames however long that work takes. A frame may then last as long as a transfer.
         */
        public boolean waitForWork;
        /** From 0 to 4294967295: makes the random choices repeatable; null for none. */
        public Long seed;
        /** Seconds after which a transfer counts as timed out; null for the module's own. */
        public Float netTimeout;
        /** Grades the GPU by this name in place of the driver's. */
        public String gpuName = "";
        /** What the server calls when it has made an avatar that the module uploaded as new; empty for none. */
        public String createAvatarCallbackUrl = "";
        /** A short text that the server passes on with that call; empty for none. */
        public String createAvatarExtParam = "";
    }

    /** A module, or the one line that says why there is none. */
    public static final class Created {
        public final AvatarModule module;
        public final String error;

        Created(AvatarModule module, String error) {
            this.module = module;
            this.error = error;
        }
    }

    public enum TouchPhase { BEGAN, MOVED, ENDED }

    /** Rows from top to bottom, four bytes a pixel: red, green, blue, alpha. Empty when the frame cannot be read. */
    public static final class Picture {
        public final int width;
        public final int height;
        public final byte[] pixels;

        Picture(int width, int height, byte[] pixels) {
            this.width = width;
            this.height = height;
            this.pixels = pixels;
        }
    }

    private static final Cleaner CLEANER = Cleaner.create();

    /**
     * What the cleaner may touch: only a flag. The cleaner runs on a thread of its own, where the module must not be
     * called, so a module that was never closed is reported and left as it is.
     */
    private static final class Leak implements Runnable {
        volatile boolean closed;

        @Override
        public void run() {
            if (!closed)
                System.err.println("corvanta: an AvatarModule was dropped without close(); it is left running");
        }
    }

    private final Thread owner = Thread.currentThread();
    private final Leak leak = new Leak();
    private final Cleaner.Cleanable cleanable;
    private long handle;
    /** How many calls into the module are on the stack: the host's classes that it calls may call it again. */
    private int depth;
    /** close() came from inside a call into the module, which frees it when it returns. */
    private boolean closing;

    private AvatarModule(long handle) {
        this.handle = handle;
        cleanable = CLEANER.register(this, leak);
    }

    /**
     * One module runs at a time. Start-up begins with the first frame. {@code onQuitRequested} runs, on the frame's
     * thread, when the module asks the host to quit.
     */
    public static Created create(Options options, Runnable onQuitRequested) {
        Objects.requireNonNull(options, "options");
        Objects.requireNonNull(onQuitRequested, "onQuitRequested");
        if (options.seed != null && (options.seed < 0 || options.seed > 0xFFFFFFFFL))
            throw new IllegalArgumentException("a seed lies from 0 to 4294967295");
        String[] error = new String[1];
        long handle = nativeCreate(text(options.packageFolder), text(options.dataFolder), options.width,
                options.height, options.fixedStep == null ? Float.NaN : options.fixedStep, options.waitForWork,
                options.seed == null ? -1 : options.seed, options.netTimeout == null ? Float.NaN : options.netTimeout,
                text(options.gpuName), text(options.createAvatarCallbackUrl), text(options.createAvatarExtParam),
                onQuitRequested, error);
        if (handle == 0)
            return new Created(null, error[0] == null ? "the module could not be made" : error[0]);
        return new Created(new AvatarModule(handle), null);
    }

    /** Takes the host's queued events, advances everything by one frame and presents it. It does not wait. */
    public void frame() {
        call(AvatarModule::nativeFrame);
    }

    /**
     * How many times a second the module would like frame() to be called; -1 for as often as the host likes, which the
     * model viewer can ask for. 0 after close().
     */
    public int targetFrameRate() {
        return call(AvatarModule::nativeTargetFrameRate, 0);
    }

    /** A size below one pixel is ignored. */
    public void resize(int width, int height) {
        call(module -> nativeResize(module, width, height));
    }

    /** The position is in pixels from the bottom left corner. The next frame sees it. */
    public void touch(int finger, TouchPhase phase, float x, float y) {
        Objects.requireNonNull(phase, "phase");
        call(module -> nativeTouch(module, finger, phase.ordinal(), x, y));
    }

    public void back() {
        call(AvatarModule::nativeBack);
    }

    /** Resuming also starts the module again after a System+Shutdown. */
    public void pause(boolean paused) {
        call(module -> nativePause(module, paused));
    }

    public void focus(boolean focused) {
        call(module -> nativeFocus(module, focused));
    }

    /** The frame last presented. */
    public Picture readFrame() {
        int[] size = new int[2];
        byte[] pixels = call(module -> nativeReadFrame(module, size), null);
        return pixels == null ? new Picture(0, 0, new byte[0]) : new Picture(size[0], size[1], pixels);
    }

    /**
     * The front and the side photograph that the creation makes an avatar from, the bytes of a PNG or JPEG file each.
     * Give them before CreateAvatarState+Enter; they replace the last ones.
     */
    public void setFacePhotos(byte[] front, byte[] side) {
        Objects.requireNonNull(front, "front");
        Objects.requireNonNull(side, "side");
        call(module -> nativeSetFacePhotos(module, front, side));
    }

    /** Shuts down in order and saves the preferences. Every later call but close() does nothing. */
    public void quit() {
        call(AvatarModule::nativeQuit);
    }

    /**
     * Quits, if the host has not, and frees the module. Called from a host class while the module calls it, it frees
     * the module as soon as that call returns; every call in between does nothing.
     */
    @Override
    public void close() {
        if (!open())
            return;
        if (depth > 0)
            closing = true;
        else
            free();
    }

    private void free() {
        long module = handle;
        // What the host's classes call while the module quits does nothing.
        handle = 0;
        closing = false;
        leak.closed = true;
        nativeDestroy(module);
        cleanable.clean();
    }

    private boolean open() {
        if (Thread.currentThread() != owner)
            throw new IllegalStateException("an AvatarModule is called only on the thread that created it");
        return handle != 0 && !closing;
    }

    /** Calls into the module, unless it is closed; `closed` is the answer then. */
    private <T> T call(LongFunction<T> body, T closed) {
        if (!open())
            return closed;
        ++depth;
        try {
            return body.apply(handle);
        } finally {
            if (--depth == 0 && closing)
                free();
        }
    }

    private void call(LongConsumer body) {
        call(module -> {
            body.accept(module);
            return null;
        }, null);
    }

    private static String text(String value) {
        return value == null ? "" : value;
    }

    private static native long nativeCreate(String packageFolder, String dataFolder, int width, int height,
            float fixedStep, boolean waitForWork, long seed, float netTimeout, String gpuName,
            String createAvatarCallbackUrl, String createAvatarExtParam, Runnable onQuitRequested, String[] error);
    private static native void nativeFrame(long handle);
    private static native int nativeTargetFrameRate(long handle);
    private static native void nativeResize(long handle, int width, int height);
    private static native void nativeTouch(long handle, int finger, int phase, float x, float y);
    private static native void nativeBack(long handle);
    private static native void nativePause(long handle, boolean paused);
    private static native void nativeFocus(long handle, boolean focused);
    private static native byte[] nativeReadFrame(long handle, int[] size);
    private static native void nativeSetFacePhotos(long handle, byte[] front, byte[] side);
    private static native void nativeQuit(long handle);
    private static native void nativeDestroy(long handle);
}
