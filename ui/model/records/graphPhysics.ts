// GraphPhysics: the five parameters of the graph simulation (Parts 4.1, 5.2).
import { z } from 'zod';
import { deepFreeze } from './common';

/** The GraphPhysics defaults. */
export const defaultGraphPhysics = deepFreeze({
  repulsion: 100,
  attraction: 70,
  distance: 4,
  centering: 40,
  damping: 65,
});

export const graphPhysicsSchema = z.object({
  repulsion: z.number().min(0).max(200).default(defaultGraphPhysics.repulsion),
  attraction: z.number().min(0).max(200).default(defaultGraphPhysics.attraction),
  distance: z.number().min(1).max(12).default(defaultGraphPhysics.distance),
  centering: z.number().min(0).max(200).default(defaultGraphPhysics.centering),
  damping: z.number().min(0).max(100).default(defaultGraphPhysics.damping),
});

export type GraphPhysics = z.output<typeof graphPhysicsSchema>;
