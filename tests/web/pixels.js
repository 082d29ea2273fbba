// Pixels of the page, read in the browser and handed back as RGBA:
// { width, height, data }, data a Uint8Array of 4 bytes a pixel.

// Of a canvas of the page (`selector`), or of a screenshot (`shot`, a
// base64 PNG) drawn on a canvas of its own.
async function pixels(page, { selector = null, shot = null }) {
  const { width, height, rgba } = await page.evaluate(async (selector, shot) => {
    let canvas = selector && document.querySelector(selector);
    if (shot) {
      const image = new Image();
      image.src = `data:image/png;base64,${shot}`;
      await image.decode();
      canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').drawImage(image, 0, 0);
    }
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    // Back as base64: an array of numbers would be many times larger.
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };
  }, selector, shot);
  return { width, height, data: new Uint8Array(Buffer.from(rgba, 'base64')) };
}

// What a screenshot of the page's box `clip` shows.
export async function screenshotPixels(page, clip) {
  return pixels(page, { shot: await page.screenshot({ clip, encoding: 'base64' }) });
}

// What the canvas `selector` holds, at its backing size.
export const canvasPixels = (page, selector) => pixels(page, { selector });
