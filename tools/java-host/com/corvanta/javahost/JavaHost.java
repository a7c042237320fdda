package com.corvanta.javahost;

import com.corvanta.avatar.AvatarModule;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayDeque;
import java.util.Arrays;
import java.util.Deque;

/**
 * The reference host in Java: runs the avatar module, driven by JSON lines on standard input, with the C++ host's
 * options and script lines. It opens no window: it draws off screen and quits at the end of its input.
 */
public final class JavaHost {
    private static final String PROGRAM = "avatar-java-host";
    /** How long the first line may take to arrive and still be queued before start-up. */
    private static final long FIRST_LINE_PATIENCE_MILLIS = 100;

    private static final String HELP = String.join("\n",
            "Runs the avatar module in a Java machine, driven by JSON lines on standard input.",
            "Usage: avatar-java-host --package DIR --data DIR [OPTIONS]",
            "  --package DIR                  The application package",
            "  --data DIR                     The folder for caches and preferences",
            "  --config-url URL               The URL of the server configuration",
            "  --size WxH                     In pixels",
            "  --headless                     Open no window, and quit at the end of input (always so here)",
            "  --position X,Y                 X,Y of the window's top left corner (checked; there is no window here)",
            "  --fixed-step SECONDS           Seconds that every frame counts for",
            "  --wait-for-work                Begin each frame when the module's work on other threads has ended,",
            "                                 for the same frames in every run",
            "  --seed N                       The seed of the random choices",
            "  --net-timeout SECONDS          Seconds until a transfer times out",
            "  --gpu-name NAME                Grade the GPU by this name",
            "  --create-avatar-callback-url URL  What the server calls when it has made an uploaded avatar",
            "  --create-avatar-ext-param TEXT    A text that the server passes on with that call", "");

    private JavaHost() {
    }

    public static void main(String[] arguments) {
        System.setErr(new PrintStream(System.err, true, StandardCharsets.UTF_8));
        int code = 0;
        try {
            AvatarModule.Options options = new AvatarModule.Options();
            String[] configUrl = {""};
            if (parse(arguments, options, configUrl))
                run(options, configUrl[0]);
        } catch (HostError error) {
            System.err.println(PROGRAM + ": " + error.getMessage());
            code = error.exitCode;
        } catch (Exception | Error error) {
            // The native library that cannot be loaded, or a script line nested too deep, ends in one line too.
            System.err.println(PROGRAM + ": " + error);
            code = HostError.FAILED;
        }
        System.out.flush();
        System.exit(code);
    }

    /** False when only the help was asked for. */
    private static boolean parse(String[] arguments, AvatarModule.Options options, String[] configUrl) {
        Deque<String> left = new ArrayDeque<>(Arrays.asList(arguments));
        boolean hasPackage = false;
        boolean hasData = false;
        while (!left.isEmpty()) {
            String option = left.removeFirst();
            int equals = option.indexOf('=');
            if (option.startsWith("--") && equals > 0) {
                left.addFirst(option.substring(equals + 1));
                option = option.substring(0, equals);
            }
            switch (option) {
            case "--help", "-h" -> {
                System.out.print(HELP);
                return false;
            }
            case "--headless" -> {
            }
            case "--package" -> {
                options.packageFolder = value(left, option);
                hasPackage = true;
            }
            case "--data" -> {
                options.dataFolder = value(left, option);
                hasData = true;
            }
            case "--config-url" -> configUrl[0] = value(left, option);
            case "--size" -> {
                String size = value(left, option);
                if (!size.matches("[1-9][0-9]{0,4}x[1-9][0-9]{0,4}"))
                    throw new HostError(HostError.BAD_INPUT, "--size: expected WxH, such as 720x1280");
                options.width = Integer.parseInt(size.substring(0, size.indexOf('x')));
                options.height = Integer.parseInt(size.substring(size.indexOf('x') + 1));
            }
            case "--position" -> {
                // There is no window to place; the value is checked as the C++ host checks it.
                if (!value(left, option).matches("-?[0-9]{1,5},-?[0-9]{1,5}"))
                    throw new HostError(HostError.BAD_INPUT, "--position: expected X,Y, such as 0,0");
            }
            case "--wait-for-work" -> options.waitForWork = true;
            case "--fixed-step" -> options.fixedStep = seconds(value(left, option), option);
            case "--net-timeout" -> options.netTimeout = seconds(value(left, option), option);
            case "--seed" -> {
                String seed = value(left, option);
                if (!seed.matches("[0-9]{1,10}") || Long.parseLong(seed) > 0xFFFFFFFFL)
                    throw new HostError(HostError.BAD_INPUT, "--seed: expected a number from 0 to 4294967295");
                options.seed = Long.parseLong(seed);
            }
            case "--gpu-name" -> options.gpuName = value(left, option);
            case "--create-avatar-callback-url" -> options.createAvatarCallbackUrl = value(left, option);
            case "--create-avatar-ext-param" -> options.createAvatarExtParam = value(left, option);
            default -> throw new HostError(HostError.BAD_INPUT, "The following argument was not expected: " + option);
            }
        }
        if (!hasPackage || !hasData)
            throw new HostError(HostError.BAD_INPUT, (hasPackage ? "--data" : "--package") + " is required");
        return true;
    }

    private static String value(Deque<String> left, String option) {
        if (left.isEmpty())
            throw new HostError(HostError.BAD_INPUT, option + ": a value is missing");
        return left.removeFirst();
    }

    private static float seconds(String text, String option) {
        float seconds;
        try {
            seconds = Float.parseFloat(text);
        } catch (NumberFormatException error) {
            seconds = Float.NaN;
        }
        if (!(seconds > 0) || Float.isInfinite(seconds) || text.matches(".*[fFdD]$"))
            throw new HostError(HostError.BAD_INPUT, option + ": expected a positive number of seconds");
        return seconds;
    }

    private static void run(AvatarModule.Options options, String configUrl) throws InterruptedException {
        if (!configUrl.isEmpty()) {
            Console.queue(Json.dump(Json.object("type", "System", "method", "SetAppInfoURL", "instanceId",
                    new Json.Number("0"), "body", Json.object("url", configUrl))));
        }
        AvatarModule.Created created = AvatarModule.create(options, Console::requestQuit);
        if (created.module == null)
            throw new HostError(HostError.FAILED, created.error);
        try (AvatarModule module = created.module) {
            Script script = new Script(new LineReader(System.in, LineReader.standardInputIsFile()), module);
            script.advance(FIRST_LINE_PATIENCE_MILLIS);
            // The frame after the last line delivers whatever that line queued.
            for (boolean lastFrame = false; !lastFrame && !Console.quitRequested();) {
                lastFrame = script.finished();
                // The module may ask for frames as fast as the host likes (-1).
                int rate = module.targetFrameRate();
                long nextFrame = System.nanoTime() + (rate > 0 ? 1_000_000_000L / rate : 0);
                module.frame();
                // With a fixed step the clock does not matter, so counted frames run as fast as they can.
                if (options.fixedStep == null || !script.countingFrames()) {
                    long wait = nextFrame - System.nanoTime();
                    if (wait > 0)
                        Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000));
                }
                script.advance(0);
            }
            module.quit();
        }
    }
}
