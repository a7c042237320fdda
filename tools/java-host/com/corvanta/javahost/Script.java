package com.corvanta.javahost;

import com.corvanta.avatar.AvatarModule;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.function.BooleanSupplier;
import javax.imageio.ImageIO;

/** Carries out the JSON lines of the host's input, as the C++ host does; docs/host.md lists them. */
final class Script {
    private final LineReader input;
    private final AvatarModule module;

    private int lineNumber;
    private String action = "";
    /** Set while an action runs; asked once before every frame. */
    private BooleanSupplier isDone;
    /** Values that waits kept from the lines that they matched, by name; ${name} in a later line stands for one. */
    private final Map<String, String> kept = new TreeMap<>();

    Script(LineReader input, AvatarModule module) {
        this.input = input;
        this.module = module;
    }

    /** Runs lines until one needs frames to pass or none is there within `patienceMillis`. Call it before every frame. */
    void advance(long patienceMillis) throws InterruptedException {
        while (complete()) {
            String line = input.next(patienceMillis);
            patienceMillis = 0;
            if (line == null)
                return;
            ++lineNumber;
            try {
                runLine(line);
            } catch (HostError error) {
                throw error;
            } catch (RuntimeException error) {
                throw new HostError(HostError.BAD_INPUT, "line " + lineNumber + ": " + error.getMessage());
            }
        }
    }

    boolean finished() {
        return isDone == null && input.atEnd();
    }

    boolean countingFrames() {
        return isDone != null && action.equals("frames");
    }

    private boolean complete() {
        if (isDone == null)
            return true;
        if (!isDone.getAsBoolean())
            return false;
        isDone = null;
        Console.print(Json.object("event", "done", "do", action));
        return true;
    }

    private void runLine(String line) {
        if (line.isBlank())
            return;
        for (Map.Entry<String, String> value : kept.entrySet())
            line = line.replace("${" + value.getKey() + "}", value.getValue());
        Object parsed = Json.parse(line);
        if (parsed instanceof Map && ((Map<?, ?>) parsed).containsKey("do")) {
            @SuppressWarnings("unchecked")
            Map<String, Object> command = (Map<String, Object>) parsed;
            begin(command);
            return;
        }
        List<?> envelopes = parsed instanceof List ? (List<?>) parsed : List.of(parsed);
        for (Object envelope : envelopes) {
            if (!(envelope instanceof Map))
                throw new IllegalArgumentException("an envelope is a JSON object");
            Console.queue(Json.dump(envelope));
        }
    }

    private void begin(Map<String, Object> line) {
        action = Json.string(line, "do");
        waitFrames(0);
        switch (action) {
        case "raw" -> Console.queue(Json.string(line, "text"));
        case "frames" -> waitFrames((int) Json.number(line, "count"));
        case "wait" -> waitForOutput(present(line, "for"), Json.number(line, "seconds", 30.0),
                line.getOrDefault("keep", Json.object()));
        case "poll" -> poll(present(line, "send"), present(line, "until"), (int) Json.number(line, "every", 10),
                Json.number(line, "seconds", 30.0));
        case "screenshot" -> savePng(module.readFrame(), Json.string(line, "path"));
        case "photos" -> module.setFacePhotos(readPicture(Json.string(line, "front")),
                readPicture(Json.string(line, "side")));
        case "touch" -> {
            float x = (float) Json.number(line, "x");
            float y = (float) Json.number(line, "y");
            module.touch((int) Json.number(line, "finger", 0), phase(Json.string(line, "phase")), x, y);
            waitFrames(1);
        }
        case "pause" -> module.pause(Json.bool(line, "value"));
        case "focus" -> module.focus(Json.bool(line, "value"));
        case "back" -> module.back();
        default -> throw new IllegalArgumentException("unknown action \"" + action + "\"");
        }
    }

    private void waitFrames(int count) {
        if (count < 0)
            throw new IllegalArgumentException("a count is not negative");
        int[] left = {count};
        isDone = () -> left[0]-- == 0;
    }

    /** Queues `envelope`, and again every `every` frames, until an output line matches `pattern`. */
    private void poll(Object envelope, Object pattern, int every, double seconds) {
        if (!(envelope instanceof Map))
            throw new IllegalArgumentException("\"send\" is a JSON object");
        if (every < 1)
            throw new IllegalArgumentException("\"every\" is a positive count of frames");
        waitForOutput(pattern, seconds, Json.object());
        String text = Json.dump(envelope);
        Console.queue(text);
        BooleanSupplier matched = isDone;
        int[] left = {every};
        isDone = () -> {
            if (matched.getAsBoolean())
                return true;
            if (--left[0] == 0) {
                left[0] = every;
                Console.queue(text);
            }
            return false;
        };
    }

    private static Object present(Map<String, Object> line, String key) {
        if (!line.containsKey(key))
            throw new IllegalArgumentException("the line has no \"" + key + "\"");
        return line.get(key);
    }

    private void waitForOutput(Object pattern, double seconds, Object keep) {
        if (!(pattern instanceof Map))
            throw new IllegalArgumentException("\"for\" is a JSON object");
        if (!(keep instanceof Map))
            throw new IllegalArgumentException("\"keep\" is a JSON object");
        List<String[]> pointers = new ArrayList<>();
        for (Map.Entry<?, ?> entry : ((Map<?, ?>) keep).entrySet()) {
            if (!(entry.getValue() instanceof String))
                throw new IllegalArgumentException("a kept value is named by a JSON pointer");
            String pointer = (String) entry.getValue();
            Json.at(Json.object(), pointer);
            pointers.add(new String[] {(String) entry.getKey(), pointer});
        }
        long start = System.nanoTime();
        isDone = () -> {
            Object matched = Console.takeMatch(pattern);
            if (matched != null) {
                for (String[] named : pointers) {
                    Object value = Json.at(matched, named[1]);
                    if (value == null)
                        throw new HostError(HostError.FAILED, Json.dump(matched) + " has no " + named[1]);
                    kept.put(named[0], value instanceof String ? (String) value : Json.dump(value));
                }
                return true;
            }
            if ((System.nanoTime() - start) / 1e9 < seconds)
                return false;
            throw new HostError(HostError.FAILED, "no output matched " + Json.dump(pattern) + " in " + Console.seconds(seconds) + " s");
        };
    }

    private static AvatarModule.TouchPhase phase(String name) {
        return switch (name) {
        case "began" -> AvatarModule.TouchPhase.BEGAN;
        case "moved" -> AvatarModule.TouchPhase.MOVED;
        case "ended" -> AvatarModule.TouchPhase.ENDED;
        default -> throw new IllegalArgumentException("unknown phase \"" + name + "\"");
        };
    }

    private static void savePng(AvatarModule.Picture picture, String path) {
        if (picture.pixels.length == 0)
            throw new HostError(HostError.FAILED, "the frame cannot be read");
        // A screen shows no transparency, whatever the frame's alpha holds.
        BufferedImage image = new BufferedImage(picture.width, picture.height, BufferedImage.TYPE_INT_RGB);
        int[] row = new int[picture.width];
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                int at = (y * picture.width + x) * 4;
                row[x] = (picture.pixels[at] & 0xFF) << 16 | (picture.pixels[at + 1] & 0xFF) << 8
                        | (picture.pixels[at + 2] & 0xFF);
            }
            image.setRGB(0, y, picture.width, 1, row, 0, picture.width);
        }
        try {
            if (!ImageIO.write(image, "png", new File(path)))
                throw new IOException("no PNG writer");
        } catch (IOException error) {
            throw new HostError(HostError.FAILED, "cannot write " + path + ": " + error.getMessage());
        }
    }

    private static byte[] readPicture(String path) {
        try {
            if (!Files.isRegularFile(Path.of(path)))
                throw new IOException("not a file");
            return Files.readAllBytes(Path.of(path));
        } catch (IOException | RuntimeException error) {
            throw new HostError(HostError.FAILED, "cannot read " + path);
        }
    }
}
